#include <atomic>
#include <tuple>

#include "components/certserver/com_qm_admin.h"
#include "keystead/keystead.h"
#include "platform/component_server.h"
#include "platform/gui_thread.h"

namespace certserver {
namespace {

/// One argument of a QM_ function, alive for the call.
template <typename Given>
class Argument;

template <>
class Argument<int32_t> {
public:
    explicit Argument(int32_t number) : number_(number) {}
    int32_t pass() const { return number_; }
    void deliver() {}

private:
    int32_t number_;
};

template <>
class Argument<const char*> {
public:
    explicit Argument(const char* text) : text_(text) {}
    const keystead::ByteString* pass() const { return &text_; }
    void deliver() {}

private:
    keystead::ByteString text_;
};

template <>
class Argument<Text*> {
public:
    explicit Argument(Text* target) : target_(target) {}
    CLTK_BINSTR* pass() { return &output_; }
    void deliver() { *target_ = platform::asText(output_.view()); }

private:
    Text* target_;
    keystead::cltk::Output output_;
};

/// The manager serves one caller at a time and shows dialogs, so it runs in a turn of the GUI
/// thread, on the calling thread, which lends the turn while the manager waits on an authority.
/// Each server object is a caller of its own, and is named in the same turn as its call.
template <typename Function, typename... Given>
HResult call(uint64_t caller, int32_t* result, Function function, Given... given) {
    return platform::guardedCall([&] {
        platform::runInGuiTurn([&] {
            QM_ServeCaller(caller);
            std::tuple<Argument<Given>...> arguments(given...);
            std::apply(
                [&](auto&... argument) {
                    *result = function(argument.pass()...);
                    (argument.deliver(), ...);
                },
                arguments);
        });
    });
}

/// One object per user of the server, such as one issuance control per page: what one object's
/// calls set or chose in the manager, no other object's calls find.
class ComQMAdmin final : public platform::Component<IComQMAdmin> {
public:
    ComQMAdmin() = default;
    ComQMAdmin(const ComQMAdmin&) = delete;
    ComQMAdmin& operator=(const ComQMAdmin&) = delete;
    ~ComQMAdmin() override { QM_ForgetCaller(caller_); }

    HResult InitCertIssue(const char* workDir, const char* caIp, int32_t caPort,
                          const char* proxyIp, int32_t proxyPort, const char* caKmCert,
                          int32_t certMask, const char* certPolicy, int32_t updateFlag,
                          int32_t* result) override {
        return call(caller_, result, QM_InitIssueManagement, workDir, caIp, caPort, proxyIp,
                    proxyPort, caKmCert, certMask, certPolicy, updateFlag);
    }

    HResult CertIssue(IssuedCertificate* issued, int32_t* result) override {
        return call(caller_, result, QM_CertIssue, &issued->dn, &issued->date, &issued->medium,
                    &issued->path, &issued->tokenPin, &issued->tokenDriver, &issued->errorText);
    }

    HResult CertUpdate(const char* serverIp, int32_t serverPort, const char* checkPgPage,
                       IssuedCertificate* issued, int32_t* result) override {
        return call(caller_, result, QM_CertUpdate, serverIp, serverPort, checkPgPage, &issued->dn,
                    &issued->date, &issued->medium, &issued->path, &issued->tokenPin,
                    &issued->tokenDriver, &issued->errorText);
    }

    HResult CertIssueCTW(const char*, const char*, const char*, int32_t selMedia, int32_t flag,
                         IssuedCertificate* issued, int32_t* result) override {
        // The manager does not provide this, and reads none of its inputs.
        return call(caller_, result, QM_CTWCertIssue, 0, 0, 0, selMedia, flag, &issued->dn,
                    &issued->date, &issued->errorText);
    }

    HResult CTWCertUpdate(const char* certDn, IssuedCertificate* issued, int32_t* result) override {
        return call(caller_, result, QM_CTWCertUpdate, certDn, &issued->dn, &issued->date,
                    &issued->errorText);
    }

    HResult CertHold(Text* text, int32_t* result) override {
        return call(caller_, result, QM_CertHold, text);
    }

    HResult CertRevoke(Text* text, int32_t* result) override {
        return call(caller_, result, QM_CertRevoke, text);
    }

    HResult CertCopy(Text* text, int32_t* result) override {
        return call(caller_, result, QM_CertCopy, text);
    }

    HResult CertExport(Text* text, int32_t* result) override {
        return call(caller_, result, QM_CertExport, text);
    }

    HResult CertImport(Text* text, int32_t* result) override {
        return call(caller_, result, QM_CertImport, text);
    }

    HResult CertChgPwd(Text* text, int32_t* result) override {
        return call(caller_, result, QM_ChangePWD, text);
    }

    HResult CertDelete(Text* text, int32_t* result) override {
        return call(caller_, result, QM_CertDelete, text);
    }

    HResult CertInfoView(Text* text, int32_t* result) override {
        return call(caller_, result, QM_CertView, text);
    }

    HResult CheckVID(Text* text, int32_t* result) override {
        return call(caller_, result, QM_CheckVID, text);
    }

    HResult CheckPWD(Text* text, int32_t* result) override {
        return call(caller_, result, QM_CheckPWD, text);
    }

    HResult SaveCertToWindows(Text* text, int32_t* result) override {
        return call(caller_, result, QM_CertSaveWindows, text);
    }

    HResult CertPrint(Text* text, int32_t* result) override {
        return call(caller_, result, QM_CertPrint, text);
    }

    HResult SetTimeToUserPC(const char* serverIp, int32_t serverPort, const char* setTimePage,
                            int32_t secTime, Text* text, int32_t* result) override {
        return call(caller_, result, QM_SetTimeToUserPC, serverIp, serverPort, setTimePage, secTime,
                    text);
    }

    HResult SelectedCertDN(Text* text, int32_t* result) override {
        return call(caller_, result, QM_GetCertDN, text);
    }

    HResult SetLoadCertFlag(int32_t certMask) override {
        int32_t unused = 0;
        return call(caller_, &unused, QM_SetLoadCertFlag, certMask);
    }

    HResult nKeyPairKeystead(Text* text, int32_t* result) override {
        return call(caller_, result, QM_NKeyPairKeystead, text);
    }

    HResult MakeSign(const char* plainText, Text* text, int32_t* result) override {
        return call(caller_, result, QM_MakeSign, plainText, text);
    }

    HResult VerifySign(const char* plainText, const char* signedData, Text* text,
                       int32_t* result) override {
        return call(caller_, result, QM_VerifySign, plainText, signedData, text);
    }

    HResult SetRenewalConfig(const char* useUi, const char* getMemory, const char* baseMedia,
                             const char* certDn, const char* certPwd, Text* text,
                             int32_t* result) override {
        return call(caller_, result, QM_SetRenewalConfig, useUi, getMemory, baseMedia, certDn,
                    certPwd, text);
    }

    HResult SetTokenInfo(const char* tokenPin, const char* tokenDriver, Text* text,
                         int32_t* result) override {
        return call(caller_, result, QM_SetTokenInfo, tokenPin, tokenDriver, text);
    }

    HResult SetIssueConfig(const char* useUi, const char* getMemory, const char* baseMedia,
                           const char* refNum, const char* authCode, const char* certPwd,
                           Text* text, int32_t* result) override {
        return call(caller_, result, QM_SetIssueConfig, useUi, getMemory, baseMedia, refNum,
                    authCode, certPwd, text);
    }

    HResult SetHoldConfig(const char* useUi, const char* getMemory, const char* baseMedia,
                          const char* certDn, const char* certPwd, Text* text,
                          int32_t* result) override {
        return call(caller_, result, QM_SetHoldConfig, useUi, getMemory, baseMedia, certDn, certPwd,
                    text);
    }

    HResult SetRevokeConfig(const char* useUi, const char* getMemory, const char* baseMedia,
                            const char* certDn, const char* certPwd, const char* revokeReason,
                            Text* text, int32_t* result) override {
        return call(caller_, result, QM_SetRevokeConfig, useUi, getMemory, baseMedia, certDn,
                    certPwd, revokeReason, text);
    }

    HResult SetRemovableDiskInfo(const char* remDiskInfo, Text* text, int32_t* result) override {
        return call(caller_, result, QM_SetRemovableDiskInfo, remDiskInfo, text);
    }

    HResult MakeSignV2(int32_t caOption, const char* plainText, Text* certInfo, Text* text,
                       int32_t* result) override {
        return call(caller_, result, QM_MakeSignV2, caOption, plainText, certInfo, text);
    }

private:
    static inline std::atomic<uint64_t> callers_ = 0;
    const uint64_t caller_ = ++callers_;
};

}  // namespace
}  // namespace certserver

extern "C" [[gnu::visibility("default")]] platform::HResult DllGetClassObject(
    const char* classId, const char* interfaceId, void** object) {
    return platform::getClassObject<certserver::ComQMAdmin>(platform::class_id::kCertificateServer,
                                                            classId, interfaceId, object);
}
