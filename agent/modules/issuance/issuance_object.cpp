#include "agent/modules/issuance/issuance_object.h"

#include "agent/modules/toolkit_conv.h"
#include "common/json.h"

namespace jxobject {
namespace {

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
    return result > 0 ? errorAnswer(result) : makeCertResponse(wrapper_.CertIssue());
}

Response AxQMClientXObject::certUpdate(int32_t serverPort, Options options, Text serverIp,
                                       Text checkPgPage) {
    int32_t result = initCertIssue(options);
    if (result <= 0 && !GetBool(options, "useUI")) {
        result = setRenewalConfig(options);
    }
    return result > 0 ? errorAnswer(result)
                      : makeCertResponse(wrapper_.CertUpdate(serverIp, serverPort, checkPgPage));
}

Response AxQMClientXObject::withdraw(Options options, ControlCall call) {
    const int32_t setUp = initCertIssue(options);
    return setUp > 0 ? errorAnswer(setUp) : makeCertResponse((wrapper_.*call)());
}

Response AxQMClientXObject::execCertCommand(Options options, ControlCall call) {
    if (const int32_t setUp = initWithOneTimeMask(options); setUp > 0) {
        return errorAnswer(setUp);
    }
    const int32_t result = (wrapper_.*call)();
    // Closing it is the only way out of the view dialog.
    return plainAnswer(call == &Wrapper::CertInfoView && result == kCancelled ? 0 : result);
}

Response AxQMClientXObject::certPrint(Options options) {
    const int32_t setUp = initWithOneTimeMask(options);
    const int32_t result = setUp > 0 ? setUp : wrapper_.CertPrint();
    return result != 0 ? errorAnswer(result) : successAnswer(wrapper_.GetReturnData());
}

Response AxQMClientXObject::setTimeToUserPC(int32_t serverPort, int32_t seconds, Options options,
                                            Text serverIp, Text page) {
    const int32_t setUp = initCertIssue(options);
    return plainAnswer(setUp > 0 ? setUp
                                 : wrapper_.SetTimeToUserPC(serverIp, serverPort, page, seconds));
}

Response AxQMClientXObject::saveCertToWindows(Options options) {
    const int32_t setUp = initCertIssue(options);
    return plainAnswer(setUp > 0 ? setUp : wrapper_.SaveCertToWindows());
}

Response AxQMClientXObject::relay(Options options, ControlCall transfer) {
    initCertIssue(options);
    const auto url = GetString(options, "relayServerURL");
    const auto group = GetString(options, "relayGroup");
    if (const auto siteName = GetString(options, "relaySiteName"); siteName.empty()) {
        wrapper_.SetRelayConfig(url, group);
    } else {
        wrapper_.SetRelayConfig2(siteName, url, group);
    }
    return plainAnswer((wrapper_.*transfer)());
}

Response AxQMClientXObject::makeSign(Text plainText, Options options) {
    initCertIssue(options);
    if (const int32_t result = wrapper_.MakeSign(plainText); result != 0) {
        return errorAnswer(result);
    }
    return successAnswer(signingData(plainText, wrapper_.GetReturnData()));
}

Response AxQMClientXObject::makeSignV2(int32_t caOption, Text plainText, Options options) {
    initCertIssue(options);
    if (const int32_t result = wrapper_.MakeSignV2(caOption, plainText); result != 0) {
        return errorAnswer(result);
    }
    auto data = signingData(plainText, wrapper_.GetReturnData());
    data["selectedCertInfo"] = wrapper_.GetSelectedCertInfo();
    return successAnswer(std::move(data));
}

Response AxQMClientXObject::verifySign(Text plainText, Text signedData, Options options) {
    initCertIssue(options);
    if (const int32_t result = wrapper_.VerifySign(plainText, signedData); result != 0) {
        return errorAnswer(result);
    }
    auto data = signingData(plainText, signedData);
    data["result"] = ToolkitConv::isTrueText(wrapper_.GetReturnData());
    return successAnswer(std::move(data));
}

int32_t AxQMClientXObject::initCertIssue(Options options) {
    return wrapper_.InitCertIssue(GetString(options, "workDir"), GetString(options, "CAIP"),
                                  GetInt(options, "CAPort"), GetString(options, "proxyIP"),
                                  GetInt(options, "proxyPort"), GetString(options, "CAKmCert"),
                                  GetInt(options, "certMask"), GetString(options, "certPolicy"),
                                  GetInt(options, "updateFlag"));
}

int32_t AxQMClientXObject::initWithOneTimeMask(Options options) {
    const int32_t result = initCertIssue(options);
    const int mask = GetInt(options, "certMaskOneTime", kNoMask);
    return result > 0 || mask == kNoMask ? result : wrapper_.SetLoadCertFlag(mask);
}

int32_t AxQMClientXObject::setIssueConfig(Options options) {
    const int32_t result =
        wrapper_.SetIssueConfig(flagText(options, "useUI"), flagText(options, "getMemory"),
                                GetString(options, "baseMedia"), GetString(options, "refNum"),
                                GetString(options, "authCode"), GetString(options, "certPwd"));
    return result != 0 ? result : setMediumInfo(options);
}

int32_t AxQMClientXObject::setRenewalConfig(Options options) {
    const int32_t result = wrapper_.SetRenewalConfig(
        flagText(options, "useUI"), flagText(options, "getMemory"), GetString(options, "baseMedia"),
        GetString(options, "certDN"), GetString(options, "certPwd"));
    return result != 0 ? result : setMediumInfo(options);
}

int32_t AxQMClientXObject::setMediumInfo(Options options) {
    const auto medium = GetString(options, "baseMedia");
    if (EqualsNoCase(medium, "SMARTCARD") || EqualsNoCase(medium, "PKCS11")) {
        return wrapper_.SetTokenInfo(GetString(options, "tokenPIN"),
                                     GetString(options, "tokenDriver"));
    }
    if (EqualsNoCase(medium, "REMOVABLE")) {
        return wrapper_.SetRemovableDiskInfo(GetString(options, "removableDiskInfo"));
    }
    return 0;
}

Json::Value AxQMClientXObject::getCertInfo() {
    Json::Value info;
    info["certDN"] = wrapper_.GetCertDN();
    info["certMedia"] = wrapper_.GetCertMedia();
    info["certPath"] = wrapper_.GetCertPath();
    info["tokenPIN"] = wrapper_.GetTokenPIN();
    info["tokenDriver"] = wrapper_.GetTokenDriver();
    return info;
}

Json::Value AxQMClientXObject::makeErrorData(int16_t code) {
    return handler::makeErrorValue(code > 0 ? wrapper_.GetErrMsg() : "", code);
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
