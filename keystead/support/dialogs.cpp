/*
 * Answers each dialog request as if the user had cancelled, unless a DialogsScope has put other
 * dialogs in force on the thread. Questions log their own name and return no value; windows that
 * wait for the user come back as real objects whose next() logs and reports Close, so a loop that
 * stops at Close ends on its first turn. Classes derived from Dialogs inherit these answers for
 * whatever they do not override. dialogs() chooses through a thread-local pointer, which the
 * scopes save and restore.
 */
#include "keystead/support/dialogs.h"

#include <utility>

#include "keystead/support/client_log.h"

namespace keystead {
namespace {

thread_local Dialogs* inForce = nullptr;

// The nullopt_t converts to whichever optional the calling method returns, so one function serves
// every question.
std::nullopt_t unanswered(const char* dialog) {
    WriteClientLogPair("Cancelled for want of a display", dialog);
    return std::nullopt;
}

template <typename Window>
class Closed : public Window {
    // The return type is taken from Window, so the template fits enum and struct actions alike; {}
    // yields Close for both.
    decltype(std::declval<Window&>().next()) next() override {
        unanswered("window");
        return {};
    }
};

// Progress asks nothing, so nothing is logged, but callers still get an object to send messages
// to.
class NoProgress final : public ProgressWindow {
    void SetMessages(std::string_view, std::string_view) override {}
};

class NoCertSelect final : public Closed<CertSelectWindow> {
    void setRows(const std::vector<CertRow>&) override {}
    void setSecretLabel(std::string_view) override {}
    void clearSecret() override {}
};

class NoCertInfo final : public Closed<CertInfoWindow> {
    void setDetails(const CertDetails&) override {}
};

class NoAuthorities final : public Closed<AuthorityWindow> {
    void setRows(const std::vector<AuthorityRow>&) override {}
};

}  // namespace

std::optional<IssueCodes> Dialogs::askIssueCodes() {
    return unanswered(__func__);
}

std::optional<platform::SecretString> Dialogs::askCertPassword() {
    return unanswered(__func__);
}

std::optional<platform::SecretString> Dialogs::askIdentityNumber() {
    return unanswered(__func__);
}

std::optional<platform::SecretString> Dialogs::askPin(PinStyle) {
    return unanswered(__func__);
}

std::optional<platform::SecretString> Dialogs::askNewPassword(const PasswordRule&) {
    return unanswered(__func__);
}

std::optional<MediumChoice> Dialogs::chooseMedium(const MediumRequest&) {
    return unanswered(__func__);
}

std::optional<std::string> Dialogs::chooseDrive(DriveList) {
    return unanswered(__func__);
}

std::optional<int> Dialogs::askRevokeReason() {
    return unanswered(__func__);
}

std::optional<std::string> Dialogs::chooseFile(const FileRequest&) {
    return unanswered(__func__);
}

std::optional<std::string> Dialogs::askRootDigestAgain(RootDigestKind, int) {
    return unanswered(__func__);
}

std::optional<NetworkLogin> Dialogs::askNetworkLogin(const std::string&, bool) {
    return unanswered(__func__);
}

std::unique_ptr<ProgressWindow> Dialogs::showProgress(std::string_view, std::string_view) {
    return std::make_unique<NoProgress>();
}

std::unique_ptr<CertSelectWindow> Dialogs::openCertSelect(const CertSelectRequest&) {
    return std::make_unique<NoCertSelect>();
}

std::unique_ptr<TokenDriverWindow> Dialogs::openTokenDrivers(const std::vector<std::string>&) {
    return std::make_unique<Closed<TokenDriverWindow>>();
}

std::unique_ptr<CertInfoWindow> Dialogs::openCertInfo() {
    return std::make_unique<NoCertInfo>();
}

std::unique_ptr<AuthorityWindow> Dialogs::openAuthorities() {
    return std::make_unique<NoAuthorities>();
}

std::unique_ptr<RootDigestWindow> Dialogs::openRootDigest(RootDigestKind) {
    return std::make_unique<Closed<RootDigestWindow>>();
}

std::unique_ptr<ProgramInfoWindow> Dialogs::openProgramInfo(std::string_view, std::string_view) {
    return std::make_unique<Closed<ProgramInfoWindow>>();
}

Dialogs& dialogs() {
    // One object serves all threads, since Dialogs has no fields of its own.
    static Dialogs cancelling;
    return inForce ? *inForce : cancelling;
}

DialogsScope::DialogsScope(Dialogs& dialogs) : replaced_(std::exchange(inForce, &dialogs)) {}

// Scopes on one thread have to end in the reverse order of their start, or the dialogs of a scope
// that has ended would come back in force.
DialogsScope::~DialogsScope() {
    inForce = replaced_;
}

bool DialogsScope::exists() {
    return inForce != nullptr;
}

}  // namespace keystead
