// The dialogs that ask for codes, passwords and numbers. Each refuses, with a warning, an entry of
// the wrong form; its result counts only after run() has returned true.
#pragma once

#include "keystead/support/dialogs.h"
#include "keystead/ui/dialog.h"

namespace keystead::ui {

class CIssueCodeDlg final : public Dialog {
public:
    CIssueCodeDlg();

    IssueCodes answer() const;

private:
    void accept() override;

    QLineEdit* reference_;
    SecretEdit* code_;
};

/// A dialog with one secret that must not be empty.
class SecretDialog : public Dialog {
public:
    platform::SecretString answer() const { return edit_->secret(); }

protected:
    using Dialog::Dialog;

    SecretEdit& addSecret(const QString& label, int id, const QString& emptyWarning);

private:
    void accept() override;

    SecretEdit* edit_ = nullptr;
    QString emptyWarning_;
};

class CCertPasswordDlg final : public SecretDialog {
public:
    CCertPasswordDlg();
};

class CTokenPINDlg final : public SecretDialog {
public:
    explicit CTokenPINDlg(PinStyle style);
};

class CIdentityNumberDlg final : public Dialog {
public:
    CIdentityNumberDlg();

    platform::SecretString answer() const { return number_->secret(); }

private:
    void accept() override;

    SecretEdit* number_;
};

class CNewPasswordDlg final : public Dialog {
public:
    explicit CNewPasswordDlg(PasswordRule rule);

    platform::SecretString answer() const { return password_->secret(); }

private:
    QPushButton* addRules();
    void accept() override;
    std::optional<QString> objection() const;

    PasswordRule rule_;
    SecretEdit* password_;
    SecretEdit* repetition_;
};

/// The name and password that a web server or a proxy demands.
class LoginDialog final : public Dialog {
public:
    LoginDialog(std::string_view server, bool atProxy);

    NetworkLogin answer() const;

private:
    QLineEdit* name_;
    SecretEdit* password_;
};

}  // namespace keystead::ui
