#include "agent/modules/issuance/issuance_object.h"

#include "agent/modules/toolkit_conv.h"
#include "common/json.h"

namespace jxobject {
namespace {

using controls::IAxQMClient;
using handler::Response;
using Util::Json::GetBool;
using Util::Json::GetInt;
using Util::Json::GetString;
using Util::String::EqualsNoCase;

constexpr int32_t kCancelled = -1;
constexpr int kNoMask = -1;

std::string flagText(const Json::Value& options, const char* key) {
    return ToolkitConv::boolText(GetBool(options, key));
}

Json::Value signingData(const std::string& plainText, const std::string& signedData) {
    Json::Value data;
    data["data"] = plainText;
    data["signedData"] = signedData;
    return data;
}

}  // namespace

Response AxQMClientXObject::certIssue(Options options) {
    int32_t result = initCertIssue(options);
    if (result <= 0 && !GetBool(options, "useUI")) {
        result = setIssueConfig(options);
    }
    return result > 0 ? errorAnswer(result)
                      : makeCertResponse(wrapper_.call<&IAxQMClient::CertIssue>());
}

Response AxQMClientXObject::certUpdate(int32_t serverPort, Options options, Text serverIp,
                                       Text checkPgPage) {
    int32_t result = initCertIssue(options);
    if (result <= 0 && !GetBool(options, "useUI")) {
        result = setRenewalConfig(options);
    }
    return result > 0 ? errorAnswer(result)
                      : makeCertResponse(wrapper_.call<&IAxQMClient::CertUpdate>(
                            serverIp, serverPort, checkPgPage));
}

Response AxQMClientXObject::withdraw(Options options, ControlCall call) {
    const int32_t setUp = initCertIssue(options);
    return setUp > 0 ? errorAnswer(setUp) : makeCertResponse(call(wrapper_));
}

Response AxQMClientXObject::execCertCommand(Options options, ControlCall call,
                                            bool cancelIsSuccess) {
    if (const int32_t setUp = initWithOneTimeMask(options); setUp > 0) {
        return errorAnswer(setUp);
    }
    const int32_t result = call(wrapper_);
    return plainAnswer(cancelIsSuccess && result == kCancelled ? 0 : result);
}

Response AxQMClientXObject::certPrint(Options options) {
    const int32_t setUp = initWithOneTimeMask(options);
    const int32_t result = setUp > 0 ? setUp : wrapper_.call<&IAxQMClient::CertPrint>();
    return result != 0 ? errorAnswer(result)
                       : successAnswer(wrapper_.call<&IAxQMClient::GetReturnData>());
}

Response AxQMClientXObject::setTimeToUserPC(int32_t serverPort, int32_t seconds, Options options,
                                            Text serverIp, Text page) {
    const int32_t setUp = initCertIssue(options);
    return plainAnswer(setUp > 0 ? setUp
                                 : wrapper_.call<&IAxQMClient::SetTimeToUserPC>(
                                       serverIp, serverPort, page, seconds));
}

Response AxQMClientXObject::saveCertToWindows(Options options) {
    const int32_t setUp = initCertIssue(options);
    return plainAnswer(setUp > 0 ? setUp : wrapper_.call<&IAxQMClient::SaveCertToWindows>());
}

Response AxQMClientXObject::relay(Options options, ControlCall transfer) {
    initCertIssue(options);
    const auto url = GetString(options, "relayServerURL");
    const auto group = GetString(options, "relayGroup");
    if (const auto siteName = GetString(options, "relaySiteName"); siteName.empty()) {
        wrapper_.call<&IAxQMClient::SetRelayConfig>(url, group);
    } else {
        wrapper_.call<&IAxQMClient::SetRelayConfig2>(siteName, url, group);
    }
    return plainAnswer(transfer(wrapper_));
}

Response AxQMClientXObject::makeSign(Text plainText, Options options) {
    initCertIssue(options);
    if (const int32_t result = wrapper_.call<&IAxQMClient::MakeSign>(plainText); result != 0) {
        return errorAnswer(result);
    }
    return successAnswer(signingData(plainText, wrapper_.call<&IAxQMClient::GetReturnData>()));
}

Response AxQMClientXObject::makeSignV2(int32_t caOption, Text plainText, Options options) {
    initCertIssue(options);
    if (const int32_t result = wrapper_.call<&IAxQMClient::MakeSignV2>(caOption, plainText);
        result != 0) {
        return errorAnswer(result);
    }
    auto data = signingData(plainText, wrapper_.call<&IAxQMClient::GetReturnData>());
    data["selectedCertInfo"] = wrapper_.call<&IAxQMClient::GetSelectedCertInfo>();
    return successAnswer(std::move(data));
}

Response AxQMClientXObject::verifySign(Text plainText, Text signedData, Options options) {
    initCertIssue(options);
    if (const int32_t result = wrapper_.call<&IAxQMClient::VerifySign>(plainText, signedData);
        result != 0) {
        return errorAnswer(result);
    }
    auto data = signingData(plainText, signedData);
    data["result"] = ToolkitConv::isTrueText(wrapper_.call<&IAxQMClient::GetReturnData>());
    return successAnswer(std::move(data));
}

int32_t AxQMClientXObject::initCertIssue(Options options) {
    return wrapper_.call<&IAxQMClient::InitCertIssue>(
        GetString(options, "workDir"), GetString(options, "CAIP"), GetInt(options, "CAPort"),
        GetString(options, "proxyIP"), GetInt(options, "proxyPort"), GetString(options, "CAKmCert"),
        GetInt(options, "certMask"), GetString(options, "certPolicy"),
        GetInt(options, "updateFlag"));
}

int32_t AxQMClientXObject::initWithOneTimeMask(Options options) {
    const int32_t result = initCertIssue(options);
    const int mask = GetInt(options, "certMaskOneTime", kNoMask);
    return result > 0 || mask == kNoMask ? result
                                         : wrapper_.call<&IAxQMClient::SetLoadCertFlag>(mask);
}

int32_t AxQMClientXObject::setIssueConfig(Options options) {
    const int32_t result = wrapper_.call<&IAxQMClient::SetIssueConfig>(
        flagText(options, "useUI"), flagText(options, "getMemory"), GetString(options, "baseMedia"),
        GetString(options, "refNum"), GetString(options, "authCode"),
        GetString(options, "certPwd"));
    return result != 0 ? result : setMediumInfo(options);
}

int32_t AxQMClientXObject::setRenewalConfig(Options options) {
    const int32_t result = wrapper_.call<&IAxQMClient::SetRenewalConfig>(
        flagText(options, "useUI"), flagText(options, "getMemory"), GetString(options, "baseMedia"),
        GetString(options, "certDN"), GetString(options, "certPwd"));
    return result != 0 ? result : setMediumInfo(options);
}

int32_t AxQMClientXObject::setMediumInfo(Options options) {
    const auto medium = GetString(options, "baseMedia");
    if (EqualsNoCase(medium, "SMARTCARD") || EqualsNoCase(medium, "PKCS11")) {
        return wrapper_.call<&IAxQMClient::SetTokenInfo>(GetString(options, "tokenPIN"),
                                                         GetString(options, "tokenDriver"));
    }
    if (EqualsNoCase(medium, "REMOVABLE")) {
        return wrapper_.call<&IAxQMClient::SetRemovableDiskInfo>(
            GetString(options, "removableDiskInfo"));
    }
    return 0;
}

Json::Value AxQMClientXObject::getCertInfo() {
    Json::Value info;
    info["certDN"] = wrapper_.call<&IAxQMClient::GetCertDN>();
    info["certMedia"] = wrapper_.call<&IAxQMClient::GetCertMedia>();
    info["certPath"] = wrapper_.call<&IAxQMClient::GetCertPath>();
    info["tokenPIN"] = wrapper_.call<&IAxQMClient::GetTokenPIN>();
    info["tokenDriver"] = wrapper_.call<&IAxQMClient::GetTokenDriver>();
    return info;
}

Json::Value AxQMClientXObject::makeErrorData(int16_t code) {
    return handler::makeErrorValue(code > 0 ? wrapper_.call<&IAxQMClient::GetErrMsg>() : "", code);
}

Response AxQMClientXObject::makeCertResponse(int32_t result) {
    auto info = getCertInfo();
    if (result == 0) {
        return successAnswer(std::move(info));
    }
    auto value = makeErrorData(static_cast<int16_t>(result));
    value["data"] = std::move(info);
    return handler::makeSuccessResponse(std::move(value));
}

Response AxQMClientXObject::errorAnswer(int32_t result) {
    return handler::makeSuccessResponse(makeErrorData(static_cast<int16_t>(result)));
}

Response AxQMClientXObject::plainAnswer(int32_t result) {
    return result != 0 ? errorAnswer(result) : successAnswer();
}

}  // namespace jxobject
