#pragma once

#include "agent/modules/component_wrapper.h"
#include "controls/issuance/ax_qm_client.h"

namespace jxobject {

/// The methods of the issuance control that the agent uses, each logged.
class AxQMClientXObjectWrapper : public ComponentWrapper<controls::IAxQMClient> {
    using Control = controls::IAxQMClient;
    using Text = const std::string&;

public:
    AxQMClientXObjectWrapper()
        : ComponentWrapper("AxQMClientXObjectWrapper", platform::class_id::kIssuanceControl) {}

    int32_t InitCertIssue(Text workDir, Text caIp, int32_t caPort, Text proxyIp, int32_t proxyPort,
                          Text caKmCert, int32_t certMask, Text certPolicy, int32_t updateFlag) {
        return call(__func__, &Control::InitCertIssue, workDir, caIp, caPort, proxyIp, proxyPort,
                    caKmCert, certMask, certPolicy, updateFlag);
    }
    int32_t CertIssue() { return call(__func__, &Control::CertIssue); }
    int32_t CertUpdate(Text serverIp, int32_t serverPort, Text checkPgPage) {
        return call(__func__, &Control::CertUpdate, serverIp, serverPort, checkPgPage);
    }
    int32_t CertHold() { return call(__func__, &Control::CertHold); }
    int32_t CertRevoke() { return call(__func__, &Control::CertRevoke); }
    int32_t CertCopy() { return call(__func__, &Control::CertCopy); }
    int32_t CertExport() { return call(__func__, &Control::CertExport); }
    int32_t CertImport() { return call(__func__, &Control::CertImport); }
    int32_t CertChgPwd() { return call(__func__, &Control::CertChgPwd); }
    int32_t CertDelete() { return call(__func__, &Control::CertDelete); }
    int32_t CertInfoView() { return call(__func__, &Control::CertInfoView); }
    int32_t CheckVID() { return call(__func__, &Control::CheckVID); }
    int32_t CheckPWD() { return call(__func__, &Control::CheckPWD); }
    int32_t SaveCertToWindows() { return call(__func__, &Control::SaveCertToWindows); }
    int32_t CertPrint() { return call(__func__, &Control::CertPrint); }
    int32_t CertRelaySend() { return call(__func__, &Control::CertRelaySend); }
    int32_t CertRelayRecv() { return call(__func__, &Control::CertRelayRecv); }
    int32_t SetTimeToUserPC(Text serverIp, int32_t serverPort, Text setTimePage, int32_t secTime) {
        return call(__func__, &Control::SetTimeToUserPC, serverIp, serverPort, setTimePage,
                    secTime);
    }
    int32_t SetLoadCertFlag(int32_t certMask) {
        return callForStatus(__func__, &Control::SetLoadCertFlag, certMask);
    }
    int32_t MakeSign(Text plainText) { return call(__func__, &Control::MakeSign, plainText); }
    int32_t MakeSignV2(int32_t caOption, Text plainText) {
        return call(__func__, &Control::MakeSignV2, Untraced{caOption}, plainText);
    }
    int32_t VerifySign(Text plainText, Text signedData) {
        return call(__func__, &Control::VerifySign, plainText, signedData);
    }
    int32_t SetRenewalConfig(Text useUi, Text getMemory, Text baseMedia, Text certDn,
                             Text certPwd) {
        return call(__func__, &Control::SetRenewalConfig, useUi, getMemory, baseMedia, certDn,
                    Masked{certPwd});
    }
    int32_t SetIssueConfig(Text useUi, Text getMemory, Text baseMedia, Text refNum, Text authCode,
                           Text certPwd) {
        return call(__func__, &Control::SetIssueConfig, useUi, getMemory, baseMedia, refNum,
                    Masked{authCode}, Masked{certPwd});
    }
    int32_t SetTokenInfo(Text tokenPin, Text tokenDriver) {
        return call(__func__, &Control::SetTokenInfo, Masked{tokenPin}, tokenDriver);
    }
    int32_t SetRemovableDiskInfo(Text remDiskInfo) {
        return call(__func__, &Control::SetRemovableDiskInfo, remDiskInfo);
    }
    int32_t SetRelayConfig(Text serverUrl, Text serverGroup) {
        return call(__func__, &Control::SetRelayConfig, serverUrl, serverGroup);
    }
    int32_t SetRelayConfig2(Text siteName, Text serverUrl, Text serverGroup) {
        return call(__func__, &Control::SetRelayConfig2, siteName, serverUrl, serverGroup);
    }

    std::string GetCertDN() { return call(__func__, &Control::GetCertDN); }
    std::string GetReturnData() { return call(__func__, &Control::GetReturnData); }
    std::string GetErrMsg() { return call(__func__, &Control::GetErrMsg); }
    std::string GetCertMedia() { return call(__func__, &Control::GetCertMedia); }
    std::string GetCertPath() { return call(__func__, &Control::GetCertPath); }
    std::string GetTokenPIN() { return callForSecret(__func__, &Control::GetTokenPIN); }
    std::string GetTokenDriver() { return call(__func__, &Control::GetTokenDriver); }
    std::string GetSelectedCertInfo() { return call(__func__, &Control::GetSelectedCertInfo); }
};

}  // namespace jxobject
