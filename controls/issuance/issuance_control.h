#pragma once

#include <atomic>
#include <functional>
#include <mutex>

#include "components/certserver/com_qm_admin.h"
#include "controls/frame/control.h"
#include "controls/frame/debug_view.h"
#include "controls/issuance/ax_qm_client.h"
#include "controls/relay/passferry.h"

namespace controls {

inline constexpr CDebugViewWin32 kIssuanceTrace("AxQMClientX.dll");
extern const TypeInfo kIssuanceType;

/// Each object has a certificate server of its own, so that what one page set or chose in the
/// certificate manager no other page's object reaches; all objects of a process share one relay
/// control. When a call to either fails as a call, the user sees a message box, nothing is kept,
/// and the result is -2.
class CAxQMClient final : public Control<IAxQMClient> {
public:
    CAxQMClient() : Control(kIssuanceType) {}

    HResult GetCertDN(std::string* text) override { return handOut(kept_.dn, text); }
    HResult GetCertDate(std::string* text) override { return handOut(kept_.date, text); }
    HResult GetReturnData(std::string* text) override { return handOut(kept_.returnedData, text); }
    HResult GetErrMsg(std::string* text) override { return handOut(kept_.returnedData, text); }
    HResult GetCertMedia(std::string* text) override { return handOut(kept_.medium, text); }
    HResult GetCertPath(std::string* text) override { return handOut(kept_.path, text); }
    HResult GetTokenPIN(std::string* text) override { return handOut(kept_.tokenPin, text); }
    HResult GetTokenDriver(std::string* text) override { return handOut(kept_.tokenDriver, text); }
    HResult GetSelectedCertInfo(std::string* text) override {
        return handOut(kept_.selectedCertInfo, text);
    }

    HResult InitCertIssue(const char* bstrWorkDir, const char* bstrCAIP, int32_t lCAPort,
                          const char* bstrProxyIP, int32_t lProxyPort, const char* bstrCAKmCert,
                          int32_t lCertMask, const char* bstrCertPolicy, int32_t lUpdateFlag,
                          int32_t* lRv) override;
    HResult CertIssue(int32_t* lRv) override;
    HResult CertReIssue(int32_t* lRv) override;
    HResult CertUpdate(const char* bstrServerIP, int32_t lServerPort, const char* bstrCheckPGPage,
                       int32_t* lRv) override;
    HResult CertIssueCTW(const char* bstrRefNum, const char* bstrAuthCode, const char* bstrPwd,
                         int32_t lSelMedia, int32_t lFlag, int32_t* lRv) override;
    HResult CTWCertUpdate(const char* bstrInputCertDN, int32_t* lRv) override;
    HResult CertImport(int32_t* lRv) override;
    HResult SetLoadCertFlag(int32_t lCertMask) override;
    HResult SetRelayConfig(const char* bstrServerURL, const char* bstrServerGroup,
                           int32_t* lRv) override;
    HResult CertRelaySend(int32_t* lRv) override;
    HResult CertRelayRecv(int32_t* lRv) override;
    HResult MakeSignV2(int32_t lCAOption, const char* bstrPlainText, int32_t* lRv) override;
    HResult SetRelayConfig2(const char* bstrSiteName, const char* bstrServerURL,
                            const char* bstrServerGroup, int32_t* lRv) override;

    HResult CertHold(int32_t* lRv) override {
        return forward(__func__, kKeepsErrorText, lRv, &Server::CertHold);
    }
    HResult CertRevoke(int32_t* lRv) override {
        return forward(__func__, kKeepsErrorText, lRv, &Server::CertRevoke);
    }
    HResult CertCopy(int32_t* lRv) override {
        return forward(__func__, kKeepsErrorText, lRv, &Server::CertCopy);
    }
    HResult CertExport(int32_t* lRv) override {
        return forward(__func__, kKeepsErrorText, lRv, &Server::CertExport);
    }
    HResult CertChgPwd(int32_t* lRv) override {
        return forward(__func__, kKeepsErrorText, lRv, &Server::CertChgPwd);
    }
    HResult CertDelete(int32_t* lRv) override {
        return forward(__func__, kKeepsErrorText, lRv, &Server::CertDelete);
    }
    HResult CertInfoView(int32_t* lRv) override {
        return forward(__func__, kKeepsErrorText, lRv, &Server::CertInfoView);
    }
    HResult CheckVID(int32_t* lRv) override {
        return forward(__func__, kKeepsErrorText, lRv, &Server::CheckVID);
    }
    HResult CheckPWD(int32_t* lRv) override {
        return forward(__func__, kKeepsErrorText, lRv, &Server::CheckPWD);
    }
    HResult SaveCertToWindows(int32_t* lRv) override {
        return forward(__func__, kKeepsErrorText, lRv, &Server::SaveCertToWindows);
    }
    HResult CertPrint(int32_t* lRv) override {
        return forward(__func__, kKeepsAnswer, lRv, &Server::CertPrint);
    }
    HResult SetTimeToUserPC(const char* bstrServerIP, int32_t lServerPort,
                            const char* bstrSetTimePage, int32_t lSecTime, int32_t* lRv) override {
        return forward(__func__, kKeepsErrorText, lRv, &Server::SetTimeToUserPC, bstrServerIP,
                       lServerPort, bstrSetTimePage, lSecTime);
    }
    HResult SelectedCertDN(int32_t* lRv) override {
        return forward(__func__, kKeepsDn, lRv, &Server::SelectedCertDN);
    }
    HResult nKeyPairKeystead(int32_t* lRv) override {
        return forward(__func__, kKeepsErrorText, lRv, &Server::nKeyPairKeystead);
    }
    HResult MakeSign(const char* bstrPlainText, int32_t* lRv) override {
        return forward(__func__, kKeepsAnyText, lRv, &Server::MakeSign, bstrPlainText);
    }
    HResult VerifySign(const char* bstrPlainText, const char* bstrSignedData,
                       int32_t* lRv) override {
        return forward(__func__, kKeepsAnyText, lRv, &Server::VerifySign, bstrPlainText,
                       bstrSignedData);
    }
    HResult SetRenewalConfig(const char* bstrUseUI, const char* bstrGetMemory,
                             const char* bstrBaseMedia, const char* bstrCertDN,
                             const char* bstrCertPwd, int32_t* lRv) override {
        return forward(__func__, kKeepsAnyText, lRv, &Server::SetRenewalConfig, bstrUseUI,
                       bstrGetMemory, bstrBaseMedia, bstrCertDN, bstrCertPwd);
    }
    HResult SetTokenInfo(const char* bstrTokenPin, const char* bstrTokenDriver,
                         int32_t* lRv) override {
        pagePin_ = bstrTokenPin;
        return forward(__func__, kKeepsAnyText, lRv, &Server::SetTokenInfo, bstrTokenPin,
                       bstrTokenDriver);
    }
    HResult SetIssueConfig(const char* bstrUseUI, const char* bstrGetMemory,
                           const char* bstrBaseMedia, const char* bstrRefNum,
                           const char* bstrAuthCode, const char* bstrCertPwd,
                           int32_t* lRv) override {
        return forward(__func__, kKeepsAnyText, lRv, &Server::SetIssueConfig, bstrUseUI,
                       bstrGetMemory, bstrBaseMedia, bstrRefNum, bstrAuthCode, bstrCertPwd);
    }
    HResult SetHoldConfig(const char* bstrUseUI, const char* bstrGetMemory,
                          const char* bstrBaseMedia, const char* bstrCertDN,
                          const char* bstrCertPwd, int32_t* lRv) override {
        return forward(__func__, kKeepsAnyText, lRv, &Server::SetHoldConfig, bstrUseUI,
                       bstrGetMemory, bstrBaseMedia, bstrCertDN, bstrCertPwd);
    }
    HResult SetRevokeConfig(const char* bstrUseUI, const char* bstrGetMemory,
                            const char* bstrBaseMedia, const char* bstrCertDN,
                            const char* bstrCertPwd, const char* bstrRevokeReason,
                            int32_t* lRv) override {
        return forward(__func__, kKeepsAnyText, lRv, &Server::SetRevokeConfig, bstrUseUI,
                       bstrGetMemory, bstrBaseMedia, bstrCertDN, bstrCertPwd, bstrRevokeReason);
    }
    HResult SetRemovableDiskInfo(const char* bstrRemDiskInfo, int32_t* lRv) override {
        return forward(__func__, kKeepsAnyText, lRv, &Server::SetRemovableDiskInfo,
                       bstrRemDiskInfo);
    }

private:
    using Server = certserver::IComQMAdmin;
    using Text = certserver::Text;
    using Issued = certserver::IssuedCertificate;

    /// The server, made by the first InitCertIssue that can make it, and released with the object.
    class ServerSlot {
    public:
        ServerSlot() = default;
        ServerSlot(const ServerSlot&) = delete;
        ServerSlot& operator=(const ServerSlot&) = delete;
        ~ServerSlot();

        Server* get() const { return object_; }
        HResult create();
        /// As the traces print it.
        unsigned address() const;

    private:
        std::mutex mutex_;
        std::atomic<Server*> object_ = nullptr;
    };

    struct KeptTexts {
        Text dn;
        Text date;
        Text medium;
        Text path;
        Text tokenPin;
        Text tokenDriver;
        Text selectedCertInfo;
        /// An answer or an error text.
        Text returnedData;
    };

    /// Where the server's one text goes after a success and after a cancellation, if anywhere. The
    /// text of a failure always becomes the returned data.
    using KeptText = Text KeptTexts::*;
    struct Rule {
        KeptText onSuccess = nullptr;
        KeptText onCancel = nullptr;
    };

    static constexpr Rule kKeepsErrorText{nullptr, nullptr};
    static constexpr Rule kKeepsAnswer{&KeptTexts::returnedData, nullptr};
    static constexpr Rule kKeepsDn{&KeptTexts::dn, nullptr};
    static constexpr Rule kKeepsAnyText{&KeptTexts::returnedData, &KeptTexts::returnedData};

    template <typename Method, typename... Inputs>
    HResult forward(const char* name, Rule rule, int32_t* lRv, Method method, Inputs... inputs) {
        return platform::guardedCall([&] {
            Text text;
            callServer(name, lRv,
                       [&](Server& server) { return (server.*method)(inputs..., &text, lRv); });
            keep(rule, *lRv, text);
        });
    }

    /// False when there is no server or the call failed as a call.
    bool callServer(const std::string& name, int32_t* lRv,
                    const std::function<HResult(Server&)>& call);
    static HResult handOut(Text& kept, std::string* text);

    void keep(Rule rule, int32_t result, const Text& text);
    void keepIssued(int32_t result, const Issued& issued);
    void keepCtwIssued(int32_t result, const Issued& issued);
    HResult relay(const std::string& name, HResult (IPassferry::*transfer)(int32_t*), int32_t* lRv);

    ServerSlot m_pAdmin;
    KeptTexts kept_;
    /// The token PIN that the page itself gave. An issuance hands back no other: a PIN that the
    /// user typed into the manager's dialog stays with the user, or the page could use the token
    /// without them from then on.
    Text pagePin_;
    NullableText relaySiteName_;
    NullableText relayServerUrl_;
    NullableText relayGroup_;
};

}  // namespace controls
