// The manager's dialogs, answered from queues and in force while this object lives. A dialog whose
// queue is empty is cancelled. Texts are CP949, as in the interface.
#pragma once

#include <deque>

#include "keystead/support/dialogs.h"

namespace test {

class ScriptedDialogs final : public keystead::Dialogs {
public:
    using Secret = platform::SecretString;

    struct Answers {
        std::deque<keystead::IssueCodes> issueCodes;
        std::deque<Secret> certPasswords;
        std::deque<Secret> identityNumbers;
        std::deque<Secret> pins;
        /// Those that break the rule are passed over, as the user would have to try again.
        std::deque<Secret> newPasswords;
        std::deque<keystead::MediumChoice> media;
        std::deque<std::string> drives;
        std::deque<int> revokeReasons;
        std::deque<std::string> files;
        std::deque<std::string> rootDigestRetries;
        std::deque<keystead::CertSelectAction> certSelect;
        std::deque<keystead::TokenDriverAction> tokenDrivers;
        std::deque<keystead::CertInfoAction> certInfo;
        std::deque<keystead::AuthorityAction> authorities;
        std::deque<keystead::RootDigestAction> rootDigest;
        std::deque<keystead::ProgramInfoAction> programInfo;
    } answers;

    /// What the user was shown: the last of each, or all where it is a history.
    struct Shown {
        keystead::MediumRequest medium;
        keystead::FileRequest file;
        keystead::CertSelectRequest certSelect;
        std::vector<keystead::CertRow> rows;
        std::string secretLabel;
        std::vector<std::string> tokenDrivers;
        std::vector<keystead::AuthorityRow> authorities;
        std::string programVersion;
        std::string programDigest;
        std::vector<keystead::CertDetails> detailsHistory;
        /// Both lines, with "\n" between them.
        std::vector<std::string> progressHistory;
    } shown;

    /// Queue steps of the certificate selection: a change of medium, and OK on a row.
    void switchTo(keystead::MediaType medium);
    void select(Secret secret = {}, size_t row = 0);
    /// Queues OK on a line of the token driver list.
    void pickDriver(size_t line = 0);

    std::optional<keystead::IssueCodes> askIssueCodes() override;
    std::optional<Secret> askCertPassword() override;
    std::optional<Secret> askIdentityNumber() override;
    std::optional<Secret> askPin(keystead::PinStyle style) override;
    std::optional<Secret> askNewPassword(const keystead::PasswordRule& rule) override;
    std::optional<keystead::MediumChoice> chooseMedium(
        const keystead::MediumRequest& request) override;
    std::optional<std::string> chooseDrive(keystead::DriveList drives) override;
    std::optional<int> askRevokeReason() override;
    std::optional<std::string> chooseFile(const keystead::FileRequest& request) override;
    std::optional<std::string> askRootDigestAgain(keystead::RootDigestKind kind,
                                                  int failures) override;
    std::unique_ptr<keystead::ProgressWindow> showProgress(std::string_view first,
                                                           std::string_view second) override;
    std::unique_ptr<keystead::CertSelectWindow> openCertSelect(
        const keystead::CertSelectRequest& request) override;
    std::unique_ptr<keystead::TokenDriverWindow> openTokenDrivers(
        const std::vector<std::string>& lines) override;
    std::unique_ptr<keystead::CertInfoWindow> openCertInfo() override;
    std::unique_ptr<keystead::AuthorityWindow> openAuthorities() override;
    std::unique_ptr<keystead::RootDigestWindow> openRootDigest(
        keystead::RootDigestKind kind) override;
    std::unique_ptr<keystead::ProgramInfoWindow> openProgramInfo(std::string_view version,
                                                                 std::string_view digest) override;

private:
    keystead::DialogsScope scope_{*this};
};

}  // namespace test
