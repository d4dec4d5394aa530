/*
 * Answers the manager's dialogs without showing any. Calls that ask one question take the next
 * entry of their queue in answers, while the open methods return window objects whose next takes
 * its actions from such a queue. What the manager passes for display is stored in shown for the
 * test to check. Windows hold references to answers and shown, not copies, so they must not
 * outlive the ScriptedDialogs that made them.
 */
#include "tests/support/scripted_dialogs.h"

namespace test {

using namespace keystead;

namespace {

using Shown = ScriptedDialogs::Shown;

// Removes and returns the oldest entry, or gives nullopt when none is left, which the ask and
// choose methods pass on as a cancelled dialog.
template <typename Answer>
std::optional<Answer> take(std::deque<Answer>& queue) {
    if (queue.empty()) {
        return std::nullopt;
    }
    Answer answer = std::move(queue.front());
    queue.pop_front();
    return answer;
}

// Works on the shared queue itself, so a second window of the same kind goes on where the first
// stopped, and actions queued after opening are still seen.
template <typename Action, typename Window = DialogWindow<Action>>
class Scripted : public Window {
public:
    Scripted(std::deque<Action>& actions, Shown& shown) : shown_(shown), actions_(actions) {}

    // An empty queue gives a default-constructed Action, so the default of each action type has to
    // mean cancel.
    Action next() override { return take(actions_).value_or(Action{}); }

protected:
    Shown& shown_;

private:
    std::deque<Action>& actions_;
};

struct ScriptedCertSelect final : Scripted<CertSelectAction, CertSelectWindow> {
    using Scripted::Scripted;
    void setRows(const std::vector<CertRow>& rows) override { shown_.rows = rows; }
    void setSecretLabel(std::string_view label) override { shown_.secretLabel = label; }
    // Nothing to clear: each queued Accept brings its own secret, and no typed text is kept
    // between actions.
    void clearSecret() override {}
};

struct ScriptedCertInfo final : Scripted<CertInfoAction, CertInfoWindow> {
    using Scripted::Scripted;
    void setDetails(const CertDetails& details) override {
        // Appended rather than replaced, so a test can check every certificate shown and their
        // order.
        shown_.detailsHistory.push_back(details);
    }
};

struct ScriptedAuthorities final : Scripted<AuthorityAction, AuthorityWindow> {
    using Scripted::Scripted;
    void setRows(const std::vector<AuthorityRow>& rows) override { shown_.authorities = rows; }
};

class RecordedProgress final : public ProgressWindow {
public:
    explicit RecordedProgress(Shown& shown) : shown_(shown) {}

    void SetMessages(std::string_view first, std::string_view second) override {
        // Texts "a" and "b" are kept as the single entry "a\nb".
        shown_.progressHistory.push_back(std::string(first) + '\n' + std::string(second));
    }

private:
    Shown& shown_;
};

}  // namespace

void ScriptedDialogs::switchTo(MediaType medium) {
    // Shares one queue with select, so the order of the calls is the order of the user's steps:
    // switchTo and then select(secret, 2) gives a change of medium, then OK with row 2.
    answers.certSelect.push_back({.kind = CertSelectAction::Kind::ChangeMedium, .medium = medium});
}

void ScriptedDialogs::select(Secret secret, size_t row) {
    answers.certSelect.push_back(
        {.kind = CertSelectAction::Kind::Accept, .row = row, .secret = std::move(secret)});
}

void ScriptedDialogs::pickDriver(size_t line) {
    answers.tokenDrivers.push_back({TokenDriverAction::Kind::Accept, line});
}

std::optional<IssueCodes> ScriptedDialogs::askIssueCodes() {
    return take(answers.issueCodes);
}

std::optional<ScriptedDialogs::Secret> ScriptedDialogs::askCertPassword() {
    return take(answers.certPasswords);
}

std::optional<ScriptedDialogs::Secret> ScriptedDialogs::askIdentityNumber() {
    return take(answers.identityNumbers);
}

std::optional<ScriptedDialogs::Secret> ScriptedDialogs::askPin(PinStyle) {
    return take(answers.pins);
}

std::optional<ScriptedDialogs::Secret> ScriptedDialogs::askNewPassword(const PasswordRule& rule) {
    auto password = take(answers.newPasswords);
    // The rule's result is true for a password that breaks it. If the queue holds a bad and then a
    // good one, both are used up and the good one is returned; if all are bad, the dialog counts
    // as cancelled.
    while (password && rule(*password)) {
        password = take(answers.newPasswords);
    }
    return password;
}

std::optional<MediumChoice> ScriptedDialogs::chooseMedium(const MediumRequest& request) {
    // Recorded before the answer is taken, so the request can be checked even when the dialog is
    // cancelled.
    shown.medium = request;
    return take(answers.media);
}

std::optional<std::string> ScriptedDialogs::chooseDrive(DriveList) {
    return take(answers.drives);
}

std::optional<int> ScriptedDialogs::askRevokeReason() {
    return take(answers.revokeReasons);
}

std::optional<std::string> ScriptedDialogs::chooseFile(const FileRequest& request) {
    shown.file = request;
    return take(answers.files);
}

std::optional<std::string> ScriptedDialogs::askRootDigestAgain(RootDigestKind, int) {
    return take(answers.rootDigestRetries);
}

std::unique_ptr<ProgressWindow> ScriptedDialogs::showProgress(std::string_view first,
                                                              std::string_view second) {
    auto window = std::make_unique<RecordedProgress>(shown);
    // Makes the opening texts the first entry of this window in the history, ahead of later
    // changes.
    window->SetMessages(first, second);
    return window;
}

std::unique_ptr<CertSelectWindow> ScriptedDialogs::openCertSelect(
    const CertSelectRequest& request) {
    // Only the request is replaced here; shown.rows keeps what an earlier window was given until
    // setRows is called.
    shown.certSelect = request;
    return std::make_unique<ScriptedCertSelect>(answers.certSelect, shown);
}

std::unique_ptr<TokenDriverWindow> ScriptedDialogs::openTokenDrivers(
    const std::vector<std::string>& lines) {
    shown.tokenDrivers = lines;
    // The plain template is enough, as the lines arrive with the call and no setter needs
    // recording.
    return std::make_unique<Scripted<TokenDriverAction>>(answers.tokenDrivers, shown);
}

std::unique_ptr<CertInfoWindow> ScriptedDialogs::openCertInfo() {
    return std::make_unique<ScriptedCertInfo>(answers.certInfo, shown);
}

std::unique_ptr<AuthorityWindow> ScriptedDialogs::openAuthorities() {
    return std::make_unique<ScriptedAuthorities>(answers.authorities, shown);
}

std::unique_ptr<RootDigestWindow> ScriptedDialogs::openRootDigest(RootDigestKind) {
    return std::make_unique<Scripted<RootDigestAction>>(answers.rootDigest, shown);
}

std::unique_ptr<ProgramInfoWindow> ScriptedDialogs::openProgramInfo(std::string_view version,
                                                                    std::string_view digest) {
    // Copied into strings, since the views need not stay valid after the call.
    shown.programVersion = version;
    shown.programDigest = digest;
    return std::make_unique<Scripted<ProgramInfoAction>>(answers.programInfo, shown);
}

}  // namespace test
