#pragma once

#include "keystead/support/dialog_windows.h"
#include "keystead/ui/dialog.h"

namespace keystead::ui {

/// Lists the certificates of one medium and takes the password or PIN for one of them.
class CCertSelectDlg final : public ActionDialog<CertSelectAction> {
public:
    explicit CCertSelectDlg(const CertSelectRequest& request);

    void setRows(const std::vector<CertRow>& rows);
    void setSecretLabel(std::string_view label);
    void clearSecret();

private:
    void addMedia(MediaType first);
    void addList();
    void addSecret(CertSelectRequest::SecretField field);
    void reportOn(QAbstractButton* button, CertSelectAction::Kind kind);
    void report(CertSelectAction::Kind kind);
    void accept() override;
    bool dropsKey(const QWidget& target, const QKeyEvent& key) override;

    QComboBox* media_;
    QTreeWidget* list_;
    QPushButton* browse_;
    QLabel* secretLabel_;
    SecretEdit* secret_;
};

}  // namespace keystead::ui
