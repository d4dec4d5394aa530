/*
 * Declares the abstract component interface through which a caller issues, renews, manages and
 * signs with certificates, plus the struct and the two codes it reports by. Outcomes travel by two
 * routes: the returned HResult, and `*result` with the texts beside it, which tell how the
 * certificate operation itself ended. The methods are pure virtual, and their order of declaration
 * sets the layout of the virtual table. Callers built apart from the component therefore break if
 * a method is inserted, moved or removed.
 */
#pragma once

#include "platform/component.h"
#include "platform/secret.h"

namespace certserver {

using platform::HResult;

/// A text that the server hands back. Some are PINs.
using Text = platform::SecretString;

/// What issuing or renewing reports.
struct IssuedCertificate {
    Text dn;
    Text date;
    Text medium;
    Text path;
    Text tokenPin;
    Text tokenDriver;
    // Sits inside the struct because the operations that fill one have no separate `Text`
    // parameter for a failure's text.
    Text errorText;
};

/// The certificate server: the certificate manager's operations as a component. Any thread may
/// call it, and calls take turns. A null input reads as the empty text.
///
/// `*result` is 0, QMC_CANCLE, QMC_SLIENTFAIL, or the code of a failure whose text comes back.
class IComQMAdmin : public platform::IUnknown {
public:
    // Caller and component must hold the same characters, braces included, for a lookup by this
    // text to match.
    static constexpr const char* kId = "{ADCA2B44-4151-46D6-A4F1-0AB4271B56F2}";

    // Unlike the other operations that have a `result`, this one has no text output, so a failure
    // here gives its code alone.
    virtual HResult InitCertIssue(const char* workDir, const char* caIp, int32_t caPort,
                                  const char* proxyIp, int32_t proxyPort, const char* caKmCert,
                                  int32_t certMask, const char* certPolicy, int32_t updateFlag,
                                  int32_t* result) = 0;
    // Takes no input: whatever it works on has to come from state set before the call or from the
    // user.
    virtual HResult CertIssue(IssuedCertificate* issued, int32_t* result) = 0;
    virtual HResult CertUpdate(const char* serverIp, int32_t serverPort, const char* checkPgPage,
                               IssuedCertificate* issued, int32_t* result) = 0;
    /// This and the next fill only the DN, the date and the error text.
    virtual HResult CertIssueCTW(const char* refNum, const char* authCode, const char* password,
                                 int32_t selMedia, int32_t flag, IssuedCertificate* issued,
                                 int32_t* result) = 0;
    virtual HResult CTWCertUpdate(const char* certDn, IssuedCertificate* issued,
                                  int32_t* result) = 0;
    // From here to CertPrint the operations take no input and share one shape. The single `text`
    // carries the error's text when `*result` is a failure's code, so look at `*result` before
    // reading `text` as anything else.
    virtual HResult CertHold(Text* text, int32_t* result) = 0;
    virtual HResult CertRevoke(Text* text, int32_t* result) = 0;
    virtual HResult CertCopy(Text* text, int32_t* result) = 0;
    virtual HResult CertExport(Text* text, int32_t* result) = 0;
    virtual HResult CertImport(Text* text, int32_t* result) = 0;
    virtual HResult CertChgPwd(Text* text, int32_t* result) = 0;
    virtual HResult CertDelete(Text* text, int32_t* result) = 0;
    virtual HResult CertInfoView(Text* text, int32_t* result) = 0;
    virtual HResult CheckVID(Text* text, int32_t* result) = 0;
    virtual HResult CheckPWD(Text* text, int32_t* result) = 0;
    virtual HResult SaveCertToWindows(Text* text, int32_t* result) = 0;
    virtual HResult CertPrint(Text* text, int32_t* result) = 0;
    virtual HResult SetTimeToUserPC(const char* serverIp, int32_t serverPort,
                                    const char* setTimePage, int32_t secTime, Text* text,
                                    int32_t* result) = 0;
    virtual HResult SelectedCertDN(Text* text, int32_t* result) = 0;
    // Has no `result` and no text, so the returned HResult is all that a caller learns.
    virtual HResult SetLoadCertFlag(int32_t certMask) = 0;
    virtual HResult nKeyPairKeystead(Text* text, int32_t* result) = 0;
    virtual HResult MakeSign(const char* plainText, Text* text, int32_t* result) = 0;
    // Both inputs are C strings and end at their first zero byte, so binary data cannot be passed
    // as it is.
    virtual HResult VerifySign(const char* plainText, const char* signedData, Text* text,
                               int32_t* result) = 0;
    // The four calls that take `useUi` begin with the same three texts and then differ: here the
    // DN and password follow, while SetIssueConfig puts `refNum` and `authCode` before the
    // password. As the inputs are all `const char*`, swapped arguments still compile.
    virtual HResult SetRenewalConfig(const char* useUi, const char* getMemory,
                                     const char* baseMedia, const char* certDn, const char* certPwd,
                                     Text* text, int32_t* result) = 0;
    virtual HResult SetTokenInfo(const char* tokenPin, const char* tokenDriver, Text* text,
                                 int32_t* result) = 0;
    virtual HResult SetIssueConfig(const char* useUi, const char* getMemory, const char* baseMedia,
                                   const char* refNum, const char* authCode, const char* certPwd,
                                   Text* text, int32_t* result) = 0;
    virtual HResult SetHoldConfig(const char* useUi, const char* getMemory, const char* baseMedia,
                                  const char* certDn, const char* certPwd, Text* text,
                                  int32_t* result) = 0;
    virtual HResult SetRevokeConfig(const char* useUi, const char* getMemory, const char* baseMedia,
                                    const char* certDn, const char* certPwd,
                                    const char* revokeReason, Text* text, int32_t* result) = 0;
    virtual HResult SetRemovableDiskInfo(const char* remDiskInfo, Text* text, int32_t* result) = 0;
    // Has two text outputs, so `certInfo` and `text` must not be exchanged; the compiler would
    // accept it.
    virtual HResult MakeSignV2(int32_t caOption, const char* plainText, Text* certInfo, Text* text,
                               int32_t* result) = 0;

protected:
    // Protected and not virtual, so `delete` through an interface pointer does not compile.
    ~IComQMAdmin() = default;
};

/// The user cancelled.
inline constexpr int32_t QMC_CANCLE = -1;

/// A failure of which the user has been told already.
inline constexpr int32_t QMC_SLIENTFAIL = -2;

}  // namespace certserver
