#pragma once

#include <string>

#include "controls/frame/dispatch.h"

namespace controls {

/// The issuance control: a front for the certificate server and the relay control. InitCertIssue()
/// comes first. One object serves one thread at a time.
///
/// `*lRv` is 0, -1 when the user cancelled, -2 after a failure of which the user has been told, or
/// another code whose text GetErrMsg() gives. The control keeps the texts that a call produces, and
/// each getter hands its text out once. The n-th method has the dispatch id n.
class IAxQMClient : public IDispatch {
public:
    static constexpr const char* kId = "{F565DF5D-148F-401B-B800-74D42E91053C}";

    virtual HResult InitCertIssue(const char* bstrWorkDir, const char* bstrCAIP, int32_t lCAPort,
                                  const char* bstrProxyIP, int32_t lProxyPort,
                                  const char* bstrCAKmCert, int32_t lCertMask,
                                  const char* bstrCertPolicy, int32_t lUpdateFlag,
                                  int32_t* lRv) = 0;
    virtual HResult CertIssue(int32_t* lRv) = 0;
    virtual HResult CertReIssue(int32_t* lRv) = 0;
    virtual HResult CertUpdate(const char* bstrServerIP, int32_t lServerPort,
                               const char* bstrCheckPGPage, int32_t* lRv) = 0;
    virtual HResult CertIssueCTW(const char* bstrRefNum, const char* bstrAuthCode,
                                 const char* bstrPwd, int32_t lSelMedia, int32_t lFlag,
                                 int32_t* lRv) = 0;
    virtual HResult CTWCertUpdate(const char* bstrInputCertDN, int32_t* lRv) = 0;
    virtual HResult CertHold(int32_t* lRv) = 0;
    virtual HResult CertRevoke(int32_t* lRv) = 0;
    virtual HResult CertCopy(int32_t* lRv) = 0;
    virtual HResult CertExport(int32_t* lRv) = 0;
    virtual HResult CertImport(int32_t* lRv) = 0;
    virtual HResult CertChgPwd(int32_t* lRv) = 0;
    virtual HResult CertDelete(int32_t* lRv) = 0;
    virtual HResult CertInfoView(int32_t* lRv) = 0;
    virtual HResult CheckVID(int32_t* lRv) = 0;
    virtual HResult CheckPWD(int32_t* lRv) = 0;
    virtual HResult SaveCertToWindows(int32_t* lRv) = 0;
    virtual HResult CertPrint(int32_t* lRv) = 0;
    virtual HResult SetTimeToUserPC(const char* bstrServerIP, int32_t lServerPort,
                                    const char* bstrSetTimePage, int32_t lSecTime,
                                    int32_t* lRv) = 0;
    virtual HResult SelectedCertDN(int32_t* lRv) = 0;
    virtual HResult SetLoadCertFlag(int32_t lCertMask) = 0;
    virtual HResult nKeyPairKeystead(int32_t* lRv) = 0;
    virtual HResult GetCertDN(std::string* text) = 0;
    virtual HResult GetCertDate(std::string* text) = 0;
    virtual HResult GetReturnData(std::string* text) = 0;
    virtual HResult GetErrMsg(std::string* text) = 0;
    virtual HResult MakeSign(const char* bstrPlainText, int32_t* lRv) = 0;
    virtual HResult VerifySign(const char* bstrPlainText, const char* bstrSignedData,
                               int32_t* lRv) = 0;
    virtual HResult SetRenewalConfig(const char* bstrUseUI, const char* bstrGetMemory,
                                     const char* bstrBaseMedia, const char* bstrCertDN,
                                     const char* bstrCertPwd, int32_t* lRv) = 0;
    virtual HResult SetTokenInfo(const char* bstrTokenPin, const char* bstrTokenDriver,
                                 int32_t* lRv) = 0;
    virtual HResult GetCertMedia(std::string* text) = 0;
    virtual HResult GetCertPath(std::string* text) = 0;
    virtual HResult GetTokenPIN(std::string* text) = 0;
    virtual HResult GetTokenDriver(std::string* text) = 0;
    virtual HResult SetIssueConfig(const char* bstrUseUI, const char* bstrGetMemory,
                                   const char* bstrBaseMedia, const char* bstrRefNum,
                                   const char* bstrAuthCode, const char* bstrCertPwd,
                                   int32_t* lRv) = 0;
    virtual HResult SetHoldConfig(const char* bstrUseUI, const char* bstrGetMemory,
                                  const char* bstrBaseMedia, const char* bstrCertDN,
                                  const char* bstrCertPwd, int32_t* lRv) = 0;
    virtual HResult SetRevokeConfig(const char* bstrUseUI, const char* bstrGetMemory,
                                    const char* bstrBaseMedia, const char* bstrCertDN,
                                    const char* bstrCertPwd, const char* bstrRevokeReason,
                                    int32_t* lRv) = 0;
    virtual HResult SetRemovableDiskInfo(const char* bstrRemDiskInfo, int32_t* lRv) = 0;
    virtual HResult SetRelayConfig(const char* bstrServerURL, const char* bstrServerGroup,
                                   int32_t* lRv) = 0;
    virtual HResult CertRelaySend(int32_t* lRv) = 0;
    virtual HResult CertRelayRecv(int32_t* lRv) = 0;
    virtual HResult GetSelectedCertInfo(std::string* text) = 0;
    virtual HResult MakeSignV2(int32_t lCAOption, const char* bstrPlainText, int32_t* lRv) = 0;
    virtual HResult SetRelayConfig2(const char* bstrSiteName, const char* bstrServerURL,
                                    const char* bstrServerGroup, int32_t* lRv) = 0;

protected:
    ~IAxQMClient() = default;
};

}  // namespace controls
