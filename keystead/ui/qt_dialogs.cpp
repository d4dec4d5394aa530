/*
 * Lets work on another thread use widgets that live on the GUI thread. A question is one step sent
 * through GuiLink::call(), which blocks the asking thread until the step has ended and brings back
 * its result or exception. Windows that stay open are held in a Remote, and each method of their
 * interface is forwarded as a step of its own. None of this may be called on the GUI thread
 * itself, since a blocking call from there would wait for itself.
 */
#include "keystead/ui/qt_dialogs.h"

#include "keystead/ui/busy_window.h"
#include "keystead/ui/cert_select_dialog.h"
#include "keystead/ui/choice_dialogs.h"
#include "keystead/ui/file_dialog.h"
#include "keystead/ui/info_dialogs.h"
#include "keystead/ui/root_dialogs.h"
#include "keystead/ui/secret_dialogs.h"

namespace keystead::ui {
namespace {

using platform::SecretString;

// Adapts a widget to an interface that is read through next(). The constructor waits until the GUI
// thread has made the widget; the end only posts its retirement, so the work goes on at once.
template <typename Interface, typename Widget>
class Window : public Interface {
public:
    template <typename... Arguments>
    explicit Window(GuiLink& link, const Arguments&... arguments) : widget_(link, arguments...) {}

    // The return type comes from the widget, and `override` makes the compiler refuse a widget
    // whose next() does not fit the interface. The work waits here until Widget::next() has
    // returned on the GUI thread.
    decltype(std::declval<Widget&>().next()) next() override { return widget_.call(&Widget::next); }

protected:
    Remote<Widget> widget_;
};

struct QtCertSelect final : Window<CertSelectWindow, CCertSelectDlg> {
    using Window::Window;

    void setRows(const std::vector<CertRow>& rows) override {
        widget_.call(&CCertSelectDlg::setRows, rows);
    }
    void setSecretLabel(std::string_view label) override {
        // The caller's text has to last only until this returns, since call() waits for the
        // widget's method.
        widget_.call(&CCertSelectDlg::setSecretLabel, label);
    }
    void clearSecret() override { widget_.call(&CCertSelectDlg::clearSecret); }
};

struct QtCertInfo final : Window<CertInfoWindow, CCertInfoDlg> {
    using Window::Window;

    void setDetails(const CertDetails& details) override {
        widget_.call(&CCertInfoDlg::setDetails, details);
    }
};

struct QtAuthorities final : Window<AuthorityWindow, CCAInfoDlg> {
    using Window::Window;

    void setRows(const std::vector<AuthorityRow>& rows) override {
        widget_.call(&CCAInfoDlg::setRows, rows);
    }
};

// Not a Window, as there is no next() to forward: progress is shown, and nothing is asked.
class QtProgress final : public ProgressWindow {
public:
    QtProgress(GuiLink& link, std::string_view first, std::string_view second)
        : widget_(link, first, second) {}

    void SetMessages(std::string_view first, std::string_view second) override {
        widget_.call(&CRequestProgressDlg::SetMessages, first, second);
    }

private:
    Remote<CRequestProgressDlg> widget_;
};

class QtDialogs final : public Dialogs {
    template <typename Widget, typename... Arguments>
    auto ask(const Arguments&... arguments) {
        // The dialog is built, run, read and destroyed within one step, so answer() is taken while
        // the edits still exist and no widget outlives the question. Capturing by reference works
        // because call() waits. For example, askPin() gives the PIN when run() gives true and
        // nullopt when it gives false.
        return link_.call([&] {
            Widget dialog(arguments...);
            return dialog.run() ? std::optional(dialog.answer()) : std::nullopt;
        });
    }

public:
    explicit QtDialogs(GuiLink& link) : link_(link) {}

    std::optional<IssueCodes> askIssueCodes() override { return ask<CIssueCodeDlg>(); }

    std::optional<SecretString> askCertPassword() override { return ask<CCertPasswordDlg>(); }

    std::optional<SecretString> askIdentityNumber() override { return ask<CIdentityNumberDlg>(); }

    std::optional<SecretString> askPin(PinStyle style) override { return ask<CTokenPINDlg>(style); }

    std::optional<SecretString> askNewPassword(const PasswordRule& rule) override {
        return ask<CNewPasswordDlg>(rule);
    }

    std::optional<MediumChoice> chooseMedium(const MediumRequest& request) override {
        return ask<CSelectMediaDlg>(request);
    }

    std::optional<std::string> chooseDrive(DriveList drives) override {
        // Not through ask(): choose() is a static function that runs the exchange itself, and its
        // optional is passed on unchanged.
        return link_.call([&] { return CRemovableDiskDlg::choose(drives); });
    }

    std::optional<int> askRevokeReason() override { return ask<CRevokeReasonDlg>(); }

    std::optional<std::string> chooseFile(const FileRequest& request) override {
        // A function and not a dialog class, since the desktop's own dialog may appear, which has
        // no answer() to read.
        return link_.call([&] { return runFileDialog(request); });
    }

    std::optional<std::string> askRootDigestAgain(RootDigestKind kind, int failures) override {
        return ask<CRootHashRetryDlg>(kind, failures);
    }

    std::optional<NetworkLogin> askNetworkLogin(const std::string& server, bool atProxy) override {
        return ask<LoginDialog>(server, atProxy);
    }

    std::unique_ptr<ProgressWindow> showProgress(std::string_view first,
                                                 std::string_view second) override {
        return std::make_unique<QtProgress>(link_, first, second);
    }

    std::unique_ptr<CertSelectWindow> openCertSelect(const CertSelectRequest& request) override {
        return std::make_unique<QtCertSelect>(link_, request);
    }

    std::unique_ptr<TokenDriverWindow> openTokenDrivers(
        const std::vector<std::string>& lines) override {
        // next() is the whole of this interface, so the template serves without a derived class;
        // the same goes for the root digest and program windows.
        return std::make_unique<Window<TokenDriverWindow, CTokenDriverDlg>>(link_, lines);
    }

    std::unique_ptr<CertInfoWindow> openCertInfo() override {
        return std::make_unique<QtCertInfo>(link_);
    }

    std::unique_ptr<AuthorityWindow> openAuthorities() override {
        return std::make_unique<QtAuthorities>(link_);
    }

    std::unique_ptr<RootDigestWindow> openRootDigest(RootDigestKind kind) override {
        return std::make_unique<Window<RootDigestWindow, CRootHashInputDlg>>(link_, kind);
    }

    std::unique_ptr<ProgramInfoWindow> openProgramInfo(std::string_view version,
                                                       std::string_view digest) override {
        return std::make_unique<Window<ProgramInfoWindow, CProgramInfoDlg>>(link_, version, digest);
    }

private:
    // Must outlive this object and also the windows it opens: each holds its own reference to the
    // link and posts its retirement there.
    GuiLink& link_;
};

}  // namespace

std::unique_ptr<Dialogs> makeQtDialogs(GuiLink& link) {
    return std::make_unique<QtDialogs>(link);
}

}  // namespace keystead::ui
