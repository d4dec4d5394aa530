// Verification of signed data and files, sig documents and raw signatures, with a description of
// every signer that the component found.
#include "agent/modules/toolkit/toolkit_commands.h"
#include "agent/modules/toolkit_key.h"
#include "common/base64.h"
#include "platform/code_page.h"

namespace jxobject::toolkit {
namespace {

using Util::Json::GetBool;
using Util::Json::GetInt;

constexpr int kRevoked = 141;

Json::Value addTimeStampTokenInfo(Object& object, int signer) {
    Object::Toolkit& toolkit = object.toolkit();
    const auto text = [&](int status) {
        return status == 0 ? toolkit.call<&IQMToolkit::getOutData>() : "";
    };
    Json::Value info;
    info[ToolkitKey::serverDN()] = text(toolkit.call<&IQMToolkit::GetTimeStampServerDN>(signer));
    info[ToolkitKey::genTime()] = text(toolkit.call<&IQMToolkit::GetTimeStampTokenGenTime>(signer));
    info[ToolkitKey::serialNumber()] =
        text(toolkit.call<&IQMToolkit::GetTimeStampTokenSerialNumber>(signer));
    return info;
}

/// A certificate that fails validation is no failure: its finding travels in the answer.
Json::Value validation(Object& object, const std::string& certificate) {
    Object::Toolkit& toolkit = object.toolkit();
    const int finding =
        static_cast<int16_t>(toolkit.call<&IQMToolkit::CertificateValidation>(certificate));
    const std::string text = finding != 0 ? toolkit.call<&IQMToolkit::getOutData>() : "";
    Json::Value out;
    out[JsonKey::code()] = finding;
    out[JsonKey::errorMessage()] = finding == kRevoked ? "유효하지 않은 인증서입니다;"_ko : text;
    out[ToolkitKey::certRevokedTime()] = finding == kRevoked ? text : "";
    return out;
}

/// Every signer of what the component verified last, in its order.
Json::Value buildSignerInfo(Object& object, bool certValidation) {
    Object::Toolkit& toolkit = object.toolkit();
    Json::Value list(Json::arrayValue);
    object.check(toolkit.call<&IQMToolkit::GetSignerCount>());
    const int count = toolkit.call<&IQMToolkit::getOutDataNum>();
    for (int signer = 1; signer <= count; ++signer) {
        const std::string dn = object.product(toolkit.call<&IQMToolkit::GetSignerDN>(signer));
        const std::string cert = object.product(toolkit.call<&IQMToolkit::GetSignerCert>(signer));
        Json::Value entry;
        entry[ToolkitKey::subjectDN()] = dn;
        entry[ToolkitKey::signingTime()] =
            object.product(toolkit.call<&IQMToolkit::GetSigningTime>(signer));
        entry[ToolkitKey::certInfo()] = object.certificateProperties(cert);
        entry[ToolkitKey::timeStampTokenInfo()] = addTimeStampTokenInfo(object, signer);
        if (certValidation) {
            entry[ToolkitKey::certValidation()] = validation(object, cert);
        }
        list.append(std::move(entry));
    }
    return list;
}

void addSigInfo(Object& object, Json::Value& value) {
    const std::pair<int, const char*> items[] = {
        {components::kSigContent, ToolkitKey::content()},
        {components::kSigFileName, ToolkitKey::fileName()},
        {components::kSigModificationTime, ToolkitKey::lastModifyTime()}};
    for (const auto& [item, member] : items) {
        value[member] = object.product(object.toolkit().call<&IQMToolkit::GetSigInfo>(item));
    }
}

/// A sig document verified by `call`, described with its content and signers.
template <typename Call>
Response verifySig(Object& object, const Request& request, bool requireBase64Decode,
                   const std::string& contentFolder, Call call) {
    const Json::Value& options = request.getOptions();
    const bool certValidation = GetBool(options, ToolkitKey::certValidation());
    object.prepare(options, Object::kSettings);
    object.check(call());
    Json::Value value;
    if (!contentFolder.empty()) {
        // The content may have been written under another name than the document's.
        value[ToolkitKey::contentFile()] = object.toolkit().call<&IQMToolkit::getOutData>();
    }
    addSigInfo(object, value);
    if (requireBase64Decode) {
        value[ToolkitKey::content()] =
            Util::Base64::Decode(value[ToolkitKey::content()].asString());
    }
    value[ToolkitKey::signerInfo()] = buildSignerInfo(object, certValidation);
    return successAnswer(std::move(value));
}

}  // namespace

Response verifySignedData(Object& object, const Request& request) {
    const Json::Value& options = request.getOptions();
    const bool certValidation = GetBool(options, ToolkitKey::certValidation());
    const std::string data = text(request, ToolkitKey::data());
    ClearMemoryGuard guard(object.toolkit());
    object.prepare(options, Object::kSettings);
    object.check(object.toolkit().call<&IQMToolkit::VerifySignedData>(data, ""));
    guard.arm();
    Json::Value value;
    value[ToolkitKey::content()] = object.toolkit().call<&IQMToolkit::getOutData>();
    value[ToolkitKey::signerInfo()] = buildSignerInfo(object, certValidation);
    return successAnswer(std::move(value));
}

Response verifySignedFile(Object& object, const Request& request) {
    const Json::Value& options = request.getOptions();
    const bool certValidation = GetBool(options, ToolkitKey::certValidation());
    const std::string signedDataFile = text(request, ToolkitKey::signedDataFile());
    const std::string dataFile = text(request, ToolkitKey::dataFile());
    const std::string contentFile = text(request, ToolkitKey::contentFile());
    ClearMemoryGuard guard(object.toolkit());
    // Any failure of the settings stops: the earlier ones might not check what the page asked.
    object.prepare(options, Object::kSettings);
    object.check(object.toolkit().call<&IQMToolkit::VerifySignedFile>(signedDataFile, dataFile,
                                                                      contentFile));
    guard.arm();
    Json::Value value;
    value[ToolkitKey::content()] =
        dataFile.empty() ? dataFile : object.toolkit().call<&IQMToolkit::getOutData>();
    value[ToolkitKey::signerInfo()] = buildSignerInfo(object, certValidation);
    return successAnswer(std::move(value));
}

Response verifySigData(Object& object, const Request& request) {
    const std::string sigData = text(request, ToolkitKey::sigData());
    const std::string contentFolderPath = text(request, ToolkitKey::contentFolderPath());
    const bool requireBase64Decode =
        GetBool(request.getOptions(), ToolkitKey::requireBase64Decode());
    const auto verify = [&] {
        return object.toolkit().call<&IQMToolkit::VerifySigData>(sigData, contentFolderPath);
    };
    return verifySig(object, request, requireBase64Decode, contentFolderPath, verify);
}

Response verifySigFile(Object& object, const Request& request) {
    const std::string sigFilePath = text(request, ToolkitKey::sigFilePath());
    const std::string contentFolderPath = text(request, ToolkitKey::contentFolderPath());
    const auto verify = [&] {
        return object.toolkit().call<&IQMToolkit::VerifySigFile>(sigFilePath, contentFolderPath);
    };
    return verifySig(object, request, false, contentFolderPath, verify);
}

Response verifySignature(Object& object, const Request& request) {
    object.check(object.toolkit().call<&IQMToolkit::VerifySignature>(
        GetInt(request.getParam(), ToolkitKey::dataType()), text(request, ToolkitKey::data()),
        text(request, ToolkitKey::signature()), text(request, ToolkitKey::cert())));
    Json::Value value;
    value[ToolkitKey::result()] = true;
    return successAnswer(std::move(value));
}

}  // namespace jxobject::toolkit
