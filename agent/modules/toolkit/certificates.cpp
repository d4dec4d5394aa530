// The properties of a certificate, the user's certificates with their keys enveloped, and
// entries read from a directory.
#include "agent/modules/toolkit/toolkit_commands.h"
#include "agent/modules/toolkit_key.h"

namespace jxobject::toolkit {
namespace {

using Util::Json::GetInt;

constexpr int kSigningPair = 1;
constexpr int kKeyManagementPair = 2;

}  // namespace

/// A given certificate is described at once; without one, the user's own.
Response getCertificateProperties(Object& object, const Request& request) {
    const std::string certificate = text(request, ToolkitKey::cert());
    if (!certificate.empty()) {
        return successAnswer(object.certificateProperties(certificate));
    }
    object.prepare(request.getOptions(), Object::kSelected);
    if (const int status = object.toolkit().call<&IQMToolkit::GetCertificate>(kSigningPair, 0);
        status != 0) {
        CommandRefusal refusal = object.refusal(status);
        object.toolkit().call<&IQMToolkit::ClearMemory2>(0);
        throw refusal;
    }
    return successAnswer(
        object.certificateProperties(object.toolkit().call<&IQMToolkit::getOutData>()));
}

Response getCertificatesAndKeys(Object& object, const Request& request) {
    const std::string data = text(request, ToolkitKey::data());
    const auto list = [&] {
        Object::Toolkit& toolkit = object.toolkit();
        Json::Value keys;
        keys[ToolkitKey::signCert()] =
            object.product(toolkit.call<&IQMToolkit::GetCertificate>(kSigningPair, 0));
        keys[ToolkitKey::signKey()] =
            object.product(toolkit.call<&IQMToolkit::GetEnvelopedPriKey>(kSigningPair, data));
        keys[ToolkitKey::kmCert()] =
            object.product(toolkit.call<&IQMToolkit::GetCertificate>(kKeyManagementPair, 0));
        keys[ToolkitKey::kmKey()] =
            object.product(toolkit.call<&IQMToolkit::GetEnvelopedPriKey>(kKeyManagementPair, data));
        Json::Value value;
        value[ToolkitKey::data()] = std::move(keys);
        return value;
    };
    return object.signOnce(request.getOptions(), list);
}

Response getDataFromLDAP(Object& object, const Request& request) {
    const int dataType = GetInt(request.getParam(), ToolkitKey::dataType());
    const std::string url = text(request, ToolkitKey::url());
    object.prepare(request.getOptions(), Object::kSettings);
    return successAnswer(
        object.product(object.toolkit().call<&IQMToolkit::GetDataFromLDAP>(url, dataType)));
}

}  // namespace jxobject::toolkit
