// Hashes, Base64 and random numbers, each one call of the component with nothing prepared.
#include "agent/modules/toolkit/toolkit_commands.h"
#include "agent/modules/toolkit_conv.h"
#include "agent/modules/toolkit_key.h"

namespace jxobject::toolkit {
namespace {

constexpr int kMinimumRandomLength = 1;
constexpr int kMaximumRandomLength = 9999;
// Pages rely on a length beyond the maximum giving this one.
constexpr int kRandomLengthBeyondMaximum = 1000;

}  // namespace

// The data goes to the component where it lies, as for Base64.
Response hashData(Object& object, const Request& request) {
    std::string kept;
    return successAnswer(object.product(object.toolkit().call<&IQMToolkit::HashData>(
        ToolkitConv::hashAlgorithmId(text(request, ToolkitKey::algorithm())),
        text(request, ToolkitKey::data(), kept))));
}

Response hashFile(Object& object, const Request& request) {
    return successAnswer(object.product(object.toolkit().call<&IQMToolkit::HashFile>(
        ToolkitConv::hashAlgorithmId(text(request, ToolkitKey::algorithm())),
        text(request, ToolkitKey::dataFile()))));
}

// Their data may be as large as a request, so it goes to the component where it lies.
Response base64EncodeData(Object& object, const Request& request) {
    std::string kept;
    return successAnswer(object.product(object.toolkit().call<&IQMToolkit::Base64EncodeData>(
        text(request, ToolkitKey::data(), kept))));
}

Response base64DecodeData(Object& object, const Request& request) {
    std::string kept;
    return successAnswer(object.product(object.toolkit().call<&IQMToolkit::Base64DecodeData>(
        text(request, ToolkitKey::data(), kept))));
}

Response generateRandomNumber(Object& object, const Request& request) {
    int length = Util::Json::GetInt(request.getParam(), ToolkitKey::length());
    if (length < kMinimumRandomLength) {
        length = kMinimumRandomLength;
    } else if (length > kMaximumRandomLength) {
        length = kRandomLengthBeyondMaximum;
    }
    return successAnswer(
        object.product(object.toolkit().call<&IQMToolkit::GenerateRandomNumber>(length)));
}

}  // namespace jxobject::toolkit
