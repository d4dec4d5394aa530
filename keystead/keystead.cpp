/*
 * Exports the certificate manager as plain C functions and picks the manager object that serves
 * each call. Nearly every entry point first builds a Serving, which puts a manager in force on the
 * thread, then runs the operation, directly or through withDialogs, and writes the outputs. The
 * helpers find the manager through the thread-local servingNow, so a nested call shares the
 * manager of the outer one. The managers themselves are shared by all threads, and which one takes
 * new calls changes when a waiting call lends its turn.
 */
#include "keystead/keystead.h"

#include <list>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "keystead/manager/cert_issue_management.h"
#include "keystead/support/setup.h"
#include "keystead/ui/session.h"
#include "platform/code_page.h"
#include "platform/gui_thread.h"
#include "platform/outside_wait.h"

using namespace keystead;

namespace {

using Manager = CCertIssueManagement;
using Operation = SelectCertConfig::Operation;

// A manager, and the library set-up of one that is not the host's own; the host's own keeps the
// library's.
struct Served {
    Served() = default;
    explicit Served(Manager::NoCaller none) : manager(none), library(std::in_place) {}

    Manager manager;
    std::optional<LibrarySetup> library;
};

// The manager that serves the calls. One whose call waits on an authority with its turns lent is
// handed over: the calls of others meanwhile go to another, so that none finds another's
// operation half done, nor another's set-up in force. It is idle again once its call has ended.
class Managers {
public:
    Served& serving() {
        const std::lock_guard lock(mutex_);
        // Made on first use. all_ is a list because Serving, serving_ and idle_ refer to its
        // elements, which must stay at their addresses while others are added; nothing is removed
        // from it.
        if (serving_ == nullptr) {
            serving_ = &all_.emplace_back();  // The host's own, caller 0.
        }
        return *serving_;
    }

    bool handOver(const Served& served) {
        const std::lock_guard lock(mutex_);
        // Refuses when another manager has taken over already, as on the second wait of one call.
        // Swapping again would move new calls off a manager that is not the one waiting.
        if (serving_ != &served) {
            return false;
        }
        // Say a call on manager A waits: B is built and serves. A becomes idle when its call ends,
        // while B goes on serving; when a call on B waits, A takes over again. A new manager is
        // built only when none is idle.
        if (idle_.empty()) {
            serving_ = &all_.emplace_back(Manager::NoCaller{});
        } else {
            serving_ = idle_.back();
            idle_.pop_back();
        }
        return true;
    }

    void putAway(Served& served) {
        // Must come before the push: from then on a hand-over may put this manager into service,
        // and it must no longer belong to the old caller. Until then it is neither serving nor
        // idle, so no new call can reach it.
        served.manager.ReleaseCaller();
        const std::lock_guard lock(mutex_);
        idle_.push_back(&served);
    }

private:
    std::mutex mutex_;
    std::list<Served> all_;
    Served* serving_ = nullptr;
    std::vector<Served*> idle_;
};

Managers& managers() {
    static Managers instance;
    return instance;
}

// Null outside a call. Being per thread, it does not follow work to another thread; withDialogs
// sets it again there.
thread_local Served* servingNow = nullptr;

// Puts the manager of a call in force on the calling thread while it lives.
class InForce {
public:
    explicit InForce(Served* served) : outer_(std::exchange(servingNow, served)) {}
    ~InForce() { servingNow = outer_; }
    InForce(const InForce&) = delete;
    InForce& operator=(const InForce&) = delete;

private:
    Served* outer_;
};

// The manager of one call, with its library set-up in force. The outermost call of a host that
// lends its turn while the call waits lets the manager be handed over meanwhile.
class Serving {
public:
    // served_ and outermost_ read servingNow before inForce_ overwrites it. Members are
    // initialised in the order of their declaration, so inForce_ must stay declared below both.
    Serving()
        : served_(servingNow != nullptr ? *servingNow : managers().serving()),
          outermost_(servingNow == nullptr),
          inForce_(&served_) {
        if (served_.library) {
            library_.emplace(*served_.library);
        }
        if (outermost_ && platform::lendsGuiTurnWhileHandedOver()) {
            // A call may wait more than once. The second time handOver returns false, because
            // serving_ has moved on, and the || keeps the earlier true, without which the
            // destructor would not put the manager away.
            place_.emplace([this] { handedOver_ = managers().handOver(served_) || handedOver_; },
                           [] {}, platform::PlaceWhileWaiting::Lent::OnlyWhenHandedOver);
        }
    }

    ~Serving() {
        // Goes first, because its callback uses this object and must not run once handedOver_ has
        // been read. Only a manager that was handed over is put away: if one that still serves
        // were in idle_ too, a later hand-over could choose the very manager that waits.
        place_.reset();
        if (handedOver_) {
            managers().putAway(served_);
        }
    }

    Serving(const Serving&) = delete;
    Serving& operator=(const Serving&) = delete;

private:
    Served& served_;
    const bool outermost_;
    const InForce inForce_;
    std::optional<ForLibrary> library_;
    bool handedOver_ = false;
    std::optional<platform::PlaceWhileWaiting> place_;
};

// Outside a Serving this falls back to the manager that takes new calls, which after a hand-over
// is not the one a waiting call uses. Code that belongs to a call must therefore run with
// servingNow set.
Manager& manager() {
    return servingNow != nullptr ? servingNow->manager : managers().serving().manager;
}

std::string_view textOf(const ByteString* input) {
    return input ? input->text() : std::string_view();
}

std::string stringOf(const ByteString* input) {
    return std::string(textOf(input));
}

void deliver(const ByteString& value, CLTK_BINSTR* output) {
    CLTK_BINSTR_SetData(value.data(), static_cast<int>(value.size()), output);
}

int answer(int result, const std::string& text, CLTK_BINSTR* output) {
    deliver(text, output);
    return result;
}

// The operations report their own failures. What is left is a host that stops, or no memory.
int withDialogs(const std::function<int()>& work) {
    // Stands when the work never runs, or throws before it gives a code. A standard exception is
    // logged below and does not reach the C caller.
    int result = kMgmtCancelled;
    Served* const served = servingNow;
    try {
        ui::runWithDialogs([&] {
            // The work may run on a thread where servingNow is null; without this, manager() could
            // pick a different manager from the one that Serving chose.
            const InForce onThisThread(served);
            result = work();
        });
    } catch (const std::exception& error) {
        WriteClientLog(error.what());
    }
    return result;
}

int call(int (Manager::*operation)(ByteString&), CLTK_BINSTR* output) {
    ByteString text;
    const int result = withDialogs([&] { return (manager().*operation)(text); });
    deliver(text, output);
    return result;
}

// The result is an argument, so in resetAfter(call(...)) the operation has finished with the
// preset before it is reset. This happens after a failure as well, so a preset serves one such
// operation only.
int resetAfter(int result) {
    manager().preset().ResetSelectCertConfig();
    return result;
}

int certify(const std::function<int(IssuedCert&, ByteString&)>& operation,
            const std::array<CLTK_BINSTR*, 7>& outputs) {
    IssuedCert issued;
    ByteString text;
    const int result = withDialogs([&] { return operation(issued, text); });
    // Matched with the outputs by position: index 0 is the subject DN, index 6 the message. The
    // entry points list their outputs in this order, so a change here needs the same change there.
    // On failure all seven are still written, with whatever was filled.
    const std::array values{&issued.subjectDn, &issued.validity,    &issued.medium, &issued.path,
                            &issued.pin,       &issued.tokenDriver, &text};
    for (size_t index = 0; index < outputs.size(); ++index) {
        deliver(*values[index], outputs[index]);
    }
    return resetAfter(result);
}

SelectCertConfig::Texts textsOf(const ByteString* useUi, const ByteString* medium,
                                const ByteString* subjectDn, const ByteString* password) {
    return {textOf(useUi), textOf(medium), textOf(subjectDn), textOf(password)};
}

int refuseCtw(const char* step, CLTK_BINSTR* subjectDn, CLTK_BINSTR* validity,
              CLTK_BINSTR* message) {
    const LoggedStep logged(step);
    deliver({}, subjectDn);
    deliver({}, validity);
    return answer(kMgmtNotSupported, "해당 기능은 지원되지 않습니다."_ko, message);
}

}  // namespace

int QM_InitIssueManagement(const ByteString* folderName, const ByteString* tcpHost, int tcpPort,
                           const ByteString* httpHost, int httpPort,
                           const ByteString* caEncryptionCertificate, int /*reserved*/,
                           const ByteString* policies, int mode) {
    const Serving serving;
    const int result = withDialogs([&] {
        return manager().InitIssueManagement({stringOf(folderName),
                                              {stringOf(tcpHost), tcpPort},
                                              {stringOf(httpHost), httpPort},
                                              stringOf(caEncryptionCertificate),
                                              stringOf(policies),
                                              mode});
    });
    // Folds every other code, including the kMgmtCancelled of withDialogs, into kMgmtInitFailed.
    return result == kMgmtOk ? kMgmtOk : kMgmtInitFailed;
}

int QM_ServeCaller(uint64_t caller) {
    const Serving serving;
    // The caller is set on the manager that serves now. A hand-over before the next call would
    // send that call to another manager, hence the rule that it comes in the same turn.
    withDialogs([&] {
        manager().ServeCaller(caller);
        return kMgmtOk;
    });
    return kMgmtOk;
}

int QM_ForgetCaller(uint64_t caller) {
    // Works without a Serving: it neither picks nor creates a manager and leaves servingNow alone,
    // which suits a call from any thread.
    Manager::ForgetCaller(caller);
    return kMgmtOk;
}

int QM_CertIssue(CLTK_BINSTR* subjectDn, CLTK_BINSTR* validity, CLTK_BINSTR* medium,
                 CLTK_BINSTR* path, CLTK_BINSTR* pin, CLTK_BINSTR* tokenDriver,
                 CLTK_BINSTR* message) {
    const Serving serving;
    return certify(
        [](IssuedCert& issued, ByteString& text) { return manager().CertIssue(issued, text); },
        {subjectDn, validity, medium, path, pin, tokenDriver, message});
}

int QM_CertUpdate(const ByteString* payHost, int payPort, const ByteString* payPath,
                  CLTK_BINSTR* subjectDn, CLTK_BINSTR* validity, CLTK_BINSTR* medium,
                  CLTK_BINSTR* path, CLTK_BINSTR* pin, CLTK_BINSTR* tokenDriver,
                  CLTK_BINSTR* message) {
    const Serving serving;
    return certify(
        [&](IssuedCert& issued, ByteString& text) {
            return manager().CertUpdate({stringOf(payHost), payPort, stringOf(payPath)}, issued,
                                        text);
        },
        {subjectDn, validity, medium, path, pin, tokenDriver, message});
}

int QM_CertHold(CLTK_BINSTR* message) {
    const Serving serving;
    return resetAfter(call(&Manager::CertHold, message));
}

int QM_CertRevoke(CLTK_BINSTR* message) {
    const Serving serving;
    return resetAfter(call(&Manager::CertRevoke, message));
}

int QM_SetIssueConfig(const ByteString* useUi, const ByteString* /*secondFlag*/,
                      const ByteString* medium, const ByteString* referenceNumber,
                      const ByteString* authorizationCode, const ByteString* password,
                      CLTK_BINSTR* message) {
    const Serving serving;
    ByteString text;
    // The null subject DN reaches the preset as an empty text. Unlike the renewal, hold and
    // revocation presets, this one gives a code and a text of its own, and both are passed on.
    const int result =
        manager().preset().SetIssueConfig(textsOf(useUi, medium, nullptr, password),
                                          textOf(referenceNumber), textOf(authorizationCode), text);
    deliver(text, message);
    return result;
}

int QM_SetRenewalConfig(const ByteString* useUi, const ByteString* /*secondFlag*/,
                        const ByteString* medium, const ByteString* subjectDn,
                        const ByteString* password, CLTK_BINSTR* message) {
    const Serving serving;
    // The preset stays in the manager until a renewal has run and certify resets it, so a host
    // without dialogs sets it again before each renewal.
    manager().preset().SetSelectCertConfig(Operation::Renew,
                                           textsOf(useUi, medium, subjectDn, password));
    return answer(kMgmtOk, {}, message);
}

int QM_SetHoldConfig(const ByteString* useUi, const ByteString* /*secondFlag*/,
                     const ByteString* medium, const ByteString* subjectDn,
                     const ByteString* password, CLTK_BINSTR* message) {
    const Serving serving;
    manager().preset().SetSelectCertConfig(Operation::Hold,
                                           textsOf(useUi, medium, subjectDn, password));
    return answer(kMgmtOk, {}, message);
}

int QM_SetRevokeConfig(const ByteString* useUi, const ByteString* /*secondFlag*/,
                       const ByteString* medium, const ByteString* subjectDn,
                       const ByteString* password, const ByteString* reason, CLTK_BINSTR* message) {
    const Serving serving;
    manager().preset().SetRevokeConfig(textsOf(useUi, medium, subjectDn, password), textOf(reason));
    return answer(kMgmtOk, {}, message);
}

int QM_SetTokenInfo(const ByteString* pin, const ByteString* tokenDriver, CLTK_BINSTR* message) {
    const Serving serving;
    manager().preset().SetTokenInfo(textOf(pin), textOf(tokenDriver));
    return answer(kMgmtOk, {}, message);
}

int QM_SetRemovableDiskInfo(const ByteString* drive, CLTK_BINSTR* message) {
    const Serving serving;
    ByteString text;
    const int result = manager().preset().SetRemovableDiskInfo(textOf(drive), text);
    deliver(text, message);
    return result;
}

int QM_SetLoadCertFlag(int caMask) {
    const Serving serving;
    manager().SetLoadCertFlag(caMask);
    return kMgmtOk;
}

int QM_CheckVID(CLTK_BINSTR* message) {
    const Serving serving;
    // From here to QM_GetCertDN the entry points run one operation through call without
    // resetAfter, so this layer leaves an earlier preset in place.
    return call(&Manager::CheckVID, message);
}

int QM_CheckPWD(CLTK_BINSTR* message) {
    const Serving serving;
    return call(&Manager::CheckPWD, message);
}

int QM_ChangePWD(CLTK_BINSTR* message) {
    const Serving serving;
    return call(&Manager::ChangePWD, message);
}

int QM_CertSaveWindows(CLTK_BINSTR* message) {
    const Serving serving;
    return call(&Manager::SaveCertToWindows, message);
}

int QM_CertDelete(CLTK_BINSTR* message) {
    const Serving serving;
    return call(&Manager::CertDelete, message);
}

int QM_CertExport(CLTK_BINSTR* message) {
    const Serving serving;
    return call(&Manager::CertExport, message);
}

int QM_CertImport(CLTK_BINSTR* message) {
    const Serving serving;
    return call(&Manager::CertImport, message);
}

int QM_CertCopy(CLTK_BINSTR* message) {
    const Serving serving;
    return call(&Manager::CertCopy, message);
}

int QM_CertView(CLTK_BINSTR* message) {
    const Serving serving;
    return call(&Manager::CertViewInfo, message);
}

int QM_CertPrint(CLTK_BINSTR* result) {
    const Serving serving;
    return call(&Manager::CertPrint, result);
}

int QM_GetCertDN(CLTK_BINSTR* result) {
    const Serving serving;
    return call(&Manager::GetCertDN, result);
}

int QM_MakeSign(const ByteString* data, CLTK_BINSTR* result) {
    const Serving serving;
    // The inner entry point builds a second Serving, which finds servingNow set, takes the same
    // manager and leaves any hand-over to the outer one. The null description is skipped on
    // delivery.
    return QM_MakeSignV2(kOwnCa, data, nullptr, result);
}

int QM_MakeSignV2(int caMask, const ByteString* data, CLTK_BINSTR* description,
                  CLTK_BINSTR* result) {
    const Serving serving;
    ByteString record;
    ByteString text;
    const int code = withDialogs(
        [&] { return manager().MakeSign(caMask, platform::asBytes(textOf(data)), record, text); });
    // Both outputs are written even when the code reports a failure; the second then carries its
    // text instead of a signature.
    deliver(record, description);
    deliver(text, result);
    return code;
}

int QM_SetTimeToUserPC(const ByteString* host, int port, const ByteString* path, int allowedSeconds,
                       CLTK_BINSTR* message) {
    const Serving serving;
    // Does not use the manager itself. Serving still puts the library set-up in force and, where
    // the host lends its turn, lets other calls be served during the wait.
    const auto set = [&] {
        return SetTimeToUserPC({stringOf(host), port, stringOf(path)}, allowedSeconds);
    };
    const int result = withDialogs(set);
    return answer(result, {}, message);
}

int QM_CTWCertIssue(int32_t, int32_t, int32_t, int32_t, int32_t, CLTK_BINSTR* subjectDn,
                    CLTK_BINSTR* validity, CLTK_BINSTR* message) {
    const Serving serving;
    return refuseCtw("CTWCertIssue", subjectDn, validity, message);
}

int QM_CTWCertUpdate(const ByteString*, CLTK_BINSTR* subjectDn, CLTK_BINSTR* validity,
                     CLTK_BINSTR* message) {
    const Serving serving;
    return refuseCtw("CTWCertUpdate", subjectDn, validity, message);
}

int QM_NKeyPairKeystead(CLTK_BINSTR* message) {
    const Serving serving;
    const LoggedStep logged("nKeyPairKeystead");
    return answer(kMgmtNotSupported, "해당 기능은 더이상 지원하지 않습니다."_ko, message);
}

int QM_VerifySign(const ByteString* /*data*/, const ByteString* /*signedData*/,
                  CLTK_BINSTR* result) {
    const Serving serving;
    WriteClientLog("VerifySign Start");
    WriteClientLog("VerifySign Not implement");
    return answer(kMgmtVerifyFailed, "false", result);
}
