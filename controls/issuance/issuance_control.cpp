#include "controls/issuance/issuance_control.h"

#include <atomic>
#include <mutex>

#include "controls/issuance/message_box.h"

namespace controls {
namespace {

using certserver::QMC_CANCLE;
using certserver::QMC_SLIENTFAIL;
using platform::guardedCall;

/// The result of InitCertIssue() when there is no server to ask.
constexpr int32_t kNoServer = 1;

/// A component that is created at most once and then lives as long as the process.
template <typename Interface>
class SharedComponent {
public:
    Interface* get() const { return object_; }

    HResult create(const char* classId) {
        const std::lock_guard lock(mutex_);
        void* object = object_;
        const HResult status =
            object ? platform::kOk : platform::createInstance(classId, Interface::kId, &object);
        object_ = static_cast<Interface*>(object);
        return status;
    }

    /// As the traces print it.
    unsigned address() const { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(get())); }

private:
    std::mutex mutex_;
    std::atomic<Interface*> object_ = nullptr;
};

SharedComponent<IPassferry> m_pCertRelay;

/// A relay's settings and its transfer belong together, whichever object they come from.
std::mutex relayInUse;

template <typename... Arguments>
void trace(const std::string& pattern, const Arguments&... arguments) {
    kIssuanceTrace.trace(pattern, arguments...);
}

bool hasErrorText(int32_t result) {
    return result != 0 && result != QMC_CANCLE && result != QMC_SLIENTFAIL;
}

void showFailedCall(const std::string& method, HResult status) {
    showMessageBox("CAxQMClientX::" + method, platform::ComError(status).message());
}

template <typename Slot>
bool createServer(Slot& m_pAdmin) {
    trace("CAxQMClient::InitCertIssue(); pointer of ComQMAdmin 0x%08x", m_pAdmin.address());
    if (!m_pAdmin.get()) {
        trace("CAxQMClient::InitCertIssue(); Start creating Instance of ComQMAdmin.");
        const HResult status = m_pAdmin.create();
        trace("CAxQMClient::InitCertIssue(); CoCreateInstance. hr(0x%08x).", status);
        if (status < 0) {
            showMessageBox("초기화실패"_ko, "모듈 실행에 실패했습니다."_ko);
            return false;
        }
    }
    trace("CAxQMClient::InitCertIssue(); Current pointer of ComQMAdmin 0x%08x", m_pAdmin.address());
    return true;
}

bool createRelay(const std::string& method) {
    const auto traceState = [&](HResult status) {
        trace("CAxQMClient::%s(); m_pCertRelay 0x%08X : nResult : 0x%08X", method,
              m_pCertRelay.address(), status);
    };
    HResult status = platform::kOk;
    if (!m_pCertRelay.get()) {
        traceState(status);
        status = m_pCertRelay.create(platform::class_id::kRelayControl);
        traceState(status);
    }
    if (status < 0) {
        const auto& text = "중계서비스 모듈 호출에 실패했습니다."_ko;
        trace("CAxQMClient::%s() : %s(0x%08X)", method, text, status);
        showMessageBox("CAxQMClient::" + method, text);
        return false;
    }
    traceState(status);
    return true;
}

void traceCtwResult(int32_t result) {
    if (result == QMC_SLIENTFAIL) {
        trace("lRet == QMC_SLIENTFAIL");
    } else if (result != QMC_CANCLE) {
        trace(result == 0 ? "lRet == 0" : "lRet != 0 && lRet != QMC_CANCLE");
    }
}

}  // namespace

CAxQMClient::ServerSlot::~ServerSlot() {
    if (Server* server = object_) {
        server->Release();
    }
}

HResult CAxQMClient::ServerSlot::create() {
    const std::lock_guard lock(mutex_);
    void* object = object_;
    const HResult status = object ? platform::kOk
                                  : platform::createInstance(platform::class_id::kCertificateServer,
                                                             Server::kId, &object);
    object_ = static_cast<Server*>(object);
    return status;
}

unsigned CAxQMClient::ServerSlot::address() const {
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(get()));
}

bool CAxQMClient::callServer(const std::string& name, int32_t* lRv,
                             const std::function<HResult(Server&)>& call) {
    *lRv = 0;
    const HResult status = m_pAdmin.get() ? call(*m_pAdmin.get()) : platform::kOk;
    if (status < 0) {
        // Of the plain forwarding methods, only the import traces a failed call.
        const bool traced = name == "CertImport";
        if (traced) {
            trace("CAxQMClient::CertImport(); exception occurred. %s",
                  platform::ComError(status).message());
        }
        showFailedCall(name, status);
        if (traced) {
            trace("CAxQMClient::CertImport(); exception occurred.");
        }
    }
    const bool answered = m_pAdmin.get() && status >= 0;
    if (!answered) {
        *lRv = QMC_SLIENTFAIL;
    }
    return answered;
}

HResult CAxQMClient::handOut(Text& kept, std::string* text) {
    return guardedCall([&] {
        *text = kept.view();
        kept.clear();
    });
}

void CAxQMClient::keep(Rule rule, int32_t result, const Text& text) {
    if (hasErrorText(result)) {
        kept_.returnedData = text;
    } else if (result == 0 && rule.onSuccess) {
        kept_.*rule.onSuccess = text;
    } else if (result == QMC_CANCLE && rule.onCancel) {
        kept_.*rule.onCancel = text;
    }
}

void CAxQMClient::keepIssued(int32_t result, const Issued& issued) {
    keep(kKeepsErrorText, result, issued.errorText);
    if (result == 0) {
        kept_.dn = issued.dn;
        kept_.date = issued.date;
        kept_.medium = issued.medium;
        kept_.path = issued.path;
        kept_.tokenPin = issued.tokenPin == pagePin_ ? issued.tokenPin : Text();
        kept_.tokenDriver = issued.tokenDriver;
    }
}

void CAxQMClient::keepCtwIssued(int32_t result, const Issued& issued) {
    traceCtwResult(result);
    keep(kKeepsErrorText, result, issued.errorText);
    if (result == 0) {
        kept_.dn = issued.dn;
        kept_.date = issued.date;
    }
}

HResult CAxQMClient::InitCertIssue(const char* bstrWorkDir, const char* bstrCAIP, int32_t lCAPort,
                                   const char* bstrProxyIP, int32_t lProxyPort,
                                   const char* bstrCAKmCert, int32_t lCertMask,
                                   const char* bstrCertPolicy, int32_t lUpdateFlag, int32_t* lRv) {
    bool created = false;
    guardedCall([&] { created = createServer(m_pAdmin); });
    if (!created) {
        *lRv = kNoServer;
        return platform::kFalse;
    }
    return m_pAdmin.get()->InitCertIssue(bstrWorkDir, bstrCAIP, lCAPort, bstrProxyIP, lProxyPort,
                                         bstrCAKmCert, lCertMask, bstrCertPolicy, lUpdateFlag, lRv);
}

HResult CAxQMClient::CertIssue(int32_t* lRv) {
    return guardedCall([&] {
        Issued issued;
        const bool answered = callServer(
            "CertIssue", lRv, [&](Server& server) { return server.CertIssue(&issued, lRv); });
        keepIssued(*lRv, issued);
        if (answered && *lRv == QMC_SLIENTFAIL) {
            kept_.returnedData = issued.errorText;
        }
    });
}

HResult CAxQMClient::CertReIssue(int32_t* lRv) {
    return guardedCall([&] {
        Issued issued;
        callServer("CertIssue", lRv,
                   [&](Server& server) { return server.CertIssue(&issued, lRv); });
        keepIssued(*lRv, issued);
    });
}

HResult CAxQMClient::CertUpdate(const char* bstrServerIP, int32_t lServerPort,
                                const char* bstrCheckPGPage, int32_t* lRv) {
    return guardedCall([&] {
        Issued issued;
        callServer("CertUpdate", lRv, [&](Server& server) {
            return server.CertUpdate(bstrServerIP, lServerPort, bstrCheckPGPage, &issued, lRv);
        });
        keepIssued(*lRv, issued);
        // The page needs to know whose renewal has not been paid for.
        if (hasErrorText(*lRv)) {
            kept_.dn = issued.dn;
        }
    });
}

HResult CAxQMClient::CertIssueCTW(const char* bstrRefNum, const char* bstrAuthCode,
                                  const char* bstrPwd, int32_t lSelMedia, int32_t lFlag,
                                  int32_t* lRv) {
    return guardedCall([&] {
        trace("CAxQMClient::CertIssueCTW()");
        Issued issued;
        const bool answered = callServer("CertIssueCTW", lRv, [&](Server& server) {
            return server.CertIssueCTW(bstrRefNum, bstrAuthCode, bstrPwd, lSelMedia, lFlag, &issued,
                                       lRv);
        });
        trace(answered ? "m_pAdmin->CertIssueCTW()" : "CAxQMClient::CertIssueCTW _com_error()");
        keepCtwIssued(*lRv, issued);
    });
}

HResult CAxQMClient::CTWCertUpdate(const char* bstrInputCertDN, int32_t* lRv) {
    return guardedCall([&] {
        trace("CAxQMClient::CTWCertUpdate");
        Issued issued;
        const bool answered = callServer("CTWCertUpdate", lRv, [&](Server& server) {
            return server.CTWCertUpdate(bstrInputCertDN, &issued, lRv);
        });
        trace(answered ? "m_pAdmin->CTWCertUpdate" : "CAxQMClient::CTWCertUpdate _com_error");
        keepCtwIssued(*lRv, issued);
    });
}

HResult CAxQMClient::CertImport(int32_t* lRv) {
    trace("CAxQMClient::CertImport(); ENTRY. m_pAdmin (0x%08x).", m_pAdmin.address());
    const HResult status = forward(__func__, kKeepsErrorText, lRv, &Server::CertImport);
    trace("CAxQMClient::m_pAdmin->CertImport lRet(%d).", *lRv);
    trace("CAxQMClient::CertImport(); RETURN.");
    return status;
}

HResult CAxQMClient::SetLoadCertFlag(int32_t lCertMask) {
    return guardedCall([&] {
        int32_t unused = 0;
        callServer("SetLoadCertFlag", &unused,
                   [&](Server& server) { return server.SetLoadCertFlag(lCertMask); });
    });
}

HResult CAxQMClient::MakeSignV2(int32_t lCAOption, const char* bstrPlainText, int32_t* lRv) {
    Text certInfo;
    const HResult status = forward("MakeSign", kKeepsAnyText, lRv, &Server::MakeSignV2, lCAOption,
                                   bstrPlainText, &certInfo);
    if (*lRv != QMC_SLIENTFAIL) {
        kept_.selectedCertInfo = std::move(certInfo);
    }
    return status;
}

HResult CAxQMClient::SetRelayConfig(const char* bstrServerURL, const char* bstrServerGroup,
                                    int32_t* lRv) {
    return SetRelayConfig2(relaySiteName_, bstrServerURL, bstrServerGroup, lRv);
}

HResult CAxQMClient::SetRelayConfig2(const char* bstrSiteName, const char* bstrServerURL,
                                     const char* bstrServerGroup, int32_t* lRv) {
    *lRv = 0;
    return guardedCall([&] {
        relaySiteName_ = bstrSiteName;
        relayServerUrl_ = bstrServerURL;
        relayGroup_ = bstrServerGroup;
    });
}

HResult CAxQMClient::CertRelaySend(int32_t* lRv) {
    return relay("CertRelaySend", &IPassferry::CertRelaySend, lRv);
}

HResult CAxQMClient::CertRelayRecv(int32_t* lRv) {
    const HResult status = relay("CertRelayRecv", &IPassferry::CertRelayRecv, lRv);
    trace("CAxQMClient::CertRelayRecv();");
    return status;
}

HResult CAxQMClient::relay(const std::string& name, HResult (IPassferry::*transfer)(int32_t*),
                           int32_t* lRv) {
    *lRv = QMC_SLIENTFAIL;
    return guardedCall([&] {
        if (!createRelay(name)) {
            return;
        }
        IPassferry& control = *m_pCertRelay.get();
        int32_t result = 0;
        const auto set = [&](auto setter, const char* pattern, const char* value) {
            platform::throwIfFailed((control.*setter)(value, &result));
            trace(pattern, name, value ? value : "");
        };
        // The send's first line has no "();", unlike all the others.
        const char* siteNamePattern = name == "CertRelaySend"
                                          ? "CAxQMClient::%s SetSiteName : %s"
                                          : "CAxQMClient::%s(); SetSiteName : %s";
        const HResult status = guardedCall([&] {
            const std::lock_guard lock(relayInUse);
            set(&IPassferry::SetSiteName, siteNamePattern, relaySiteName_);
            set(&IPassferry::SetServerURL, "CAxQMClient::%s(); SetServerURL : %s", relayServerUrl_);
            set(&IPassferry::SetGroup, "CAxQMClient::%s(); SetGroup : %s", relayGroup_);
            platform::throwIfFailed((control.*transfer)(&result));
            *lRv = result;
        });
        if (status < 0) {
            trace("CAxQMClient::%s() : _com_error : 0x%08X : %s", name, status,
                  platform::ComError(status).message());
            showFailedCall(name, status);
        }
    });
}

}  // namespace controls
