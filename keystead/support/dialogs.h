// The certificate manager's dialogs, without any widget code, so that whole operations run in tests
// and in hosts without a screen. Texts are CP949. A question that is cancelled, or cannot be shown,
// has no answer. Each dialog has checked the form of its answer before it gives it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "keystead/support/dialog_windows.h"
#include "keystead/support/npki_folders.h"
#include "platform/secret.h"

namespace keystead {

/// Both are trimmed, and the code has lost its dashes.
struct IssueCodes {
    std::string referenceNumber;
    platform::SecretString authorizationCode;
};

struct NetworkLogin {
    std::string user;
    platform::SecretString password;
};

enum class PinStyle { Card, Token };

/// What is wrong with a new password, or nothing. It may be called on another thread.
using PasswordRule = std::function<std::optional<std::string>(const platform::SecretString&)>;

struct MediumRequest {
    /// Choosing it is refused. -1 when there is none.
    int currentMedium = -1;
    /// For a renewal and a copy: the current medium cannot even be picked.
    bool disableCurrent = false;
    DriveList drives = DriveList::Writable;
};

struct MediumChoice {
    MediaType medium = kMediaHardDisk;
    /// For a removable disk.
    std::string driveRoot = {};
};

struct FileRequest {
    enum class Kind { Open, Save };

    Kind kind = Kind::Open;
    std::string title;
    std::string fileName;
    /// Names and patterns in turn: "PFX Files (*.pfx, *.p12)|*.pfx; *.p12|".
    std::string filter;
};

/// This class itself is the user who is not there: it cancels everything, and logs that.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    virtual std::optional<IssueCodes> askIssueCodes();
    virtual std::optional<platform::SecretString> askCertPassword();
    virtual std::optional<platform::SecretString> askIdentityNumber();
    virtual std::optional<platform::SecretString> askPin(PinStyle style);
    virtual std::optional<platform::SecretString> askNewPassword(const PasswordRule& rule);
    virtual std::optional<MediumChoice> chooseMedium(const MediumRequest& request);
    /// The root of a drive. Tells the user when there is none.
    virtual std::optional<std::string> chooseDrive(DriveList drives);
    /// 2 key compromise, 3 changed affiliation, 5 no longer used.
    virtual std::optional<int> askRevokeReason();
    /// A path text. Saving over a file has been confirmed.
    virtual std::optional<std::string> chooseFile(const FileRequest& request);
    /// The digest as typed, after `failures` wrong ones.
    virtual std::optional<std::string> askRootDigestAgain(RootDigestKind kind, int failures);
    /// For a web server that asks for a login, or for the proxy on the way to it.
    virtual std::optional<NetworkLogin> askNetworkLogin(const std::string& server, bool atProxy);

    // None of these returns null.
    virtual std::unique_ptr<ProgressWindow> showProgress(std::string_view first,
                                                         std::string_view second);
    virtual std::unique_ptr<CertSelectWindow> openCertSelect(const CertSelectRequest& request);
    virtual std::unique_ptr<TokenDriverWindow> openTokenDrivers(
        const std::vector<std::string>& lines);
    virtual std::unique_ptr<CertInfoWindow> openCertInfo();
    virtual std::unique_ptr<AuthorityWindow> openAuthorities();
    virtual std::unique_ptr<RootDigestWindow> openRootDigest(RootDigestKind kind);
    virtual std::unique_ptr<ProgramInfoWindow> openProgramInfo(std::string_view version,
                                                               std::string_view digest);
};

/// Those of the innermost DialogsScope, else the ones that cancel everything.
Dialogs& dialogs();

/// Puts dialogs, which it does not own, in force on this thread while it lives.
class DialogsScope {
public:
    explicit DialogsScope(Dialogs& dialogs);
    ~DialogsScope();

    DialogsScope(const DialogsScope&) = delete;
    DialogsScope& operator=(const DialogsScope&) = delete;

    static bool exists();

private:
    Dialogs* replaced_;
};

}  // namespace keystead
