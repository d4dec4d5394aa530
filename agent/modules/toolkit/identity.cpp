// Checks of a subject's identity data against a certificate, and login data that carry them.
#include "agent/modules/toolkit/toolkit_commands.h"
#include "agent/modules/toolkit_conv.h"
#include "agent/modules/toolkit_key.h"

namespace jxobject::toolkit {
namespace {

using Util::Json::GetString;

/// The check against the selected certificate.
Response checkSelected(Object& object, const Request& request, const std::string& ssn) {
    object.prepare(request.getOptions(), Object::kSelected);
    if (!ToolkitConv::isTrueText(
            object.product(object.toolkit().call<&IQMToolkit::VerifyVID>(ssn)))) {
        throw object.refusal(kIdentityMismatch);
    }
    Json::Value value;
    value[ToolkitKey::result()] = true;
    value[ToolkitKey::certInfo()] = object._getCertificateProperties();
    // The key's random value is read, as the component expects, and not answered.
    if (object.toolkit().call<&IQMToolkit::GetRandomInKey>() == 0) {
        static_cast<void>(object.toolkit().call<&IQMToolkit::getOutData>());
    }
    return successAnswer(std::move(value));
}

}  // namespace

Response verifyVID(Object& object, const Request& request) {
    return checkSelected(object, request, text(request, ToolkitKey::ssn()));
}

/// With both a certificate and its key's random value, the check needs no selection.
Response verifyVID2(Object& object, const Request& request) {
    const std::string ssn = text(request, ToolkitKey::ssn());
    const std::string cert = text(request, ToolkitKey::cert());
    const std::string r = text(request, ToolkitKey::r());
    if (cert.empty() || r.empty()) {
        return checkSelected(object, request, ssn);
    }
    if (!ToolkitConv::isTrueText(
            object.product(object.toolkit().call<&IQMToolkit::VerifyVID2>(cert, ssn, r)))) {
        throw object.refusal(kIdentityMismatch);
    }
    Json::Value value;
    value[ToolkitKey::result()] = true;
    value[ToolkitKey::certInfo()] = object.certificateProperties(cert);
    return successAnswer(std::move(value));
}

Response loginData(Object& object, const Request& request) {
    const std::string sessionId = text(request, ToolkitKey::sessionId());
    const std::string ssn = text(request, ToolkitKey::ssn());
    const std::string userInfo = text(request, ToolkitKey::userInfo());
    const std::string kmCert = GetString(request.getOptions(), ToolkitKey::loginDataKmCert());
    const auto login = [&] {
        object.check(object.toolkit().call<&IQMToolkit::SetPeerCertificate>(kmCert));
        Json::Value data;
        data[ToolkitKey::loginData()] =
            object.product(object.toolkit().call<&IQMToolkit::LoginData>(sessionId, ssn, userInfo));
        return data;
    };
    return object.signOnce(request.getOptions(), login);
}

}  // namespace jxobject::toolkit
