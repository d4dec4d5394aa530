// The dialogs that describe a certificate, the authorities known to this PC, and the program.
#pragma once

#include <QPlainTextEdit>

#include "keystead/support/dialog_windows.h"
#include "keystead/ui/dialog.h"

namespace keystead::ui {

class CCertInfoDlg final : public ActionDialog<CertInfoAction> {
public:
    CCertInfoDlg();

    // Can be called again for another certificate; the selected row stays selected.
    void setDetails(const CertDetails& details);

private:
    void addFields();
    void addRootDigest();
    void showSelectedField();

    // A copy, because the user can select a row long after setDetails() has returned.
    CertDetails details_;
    // Set in the constructor's body, once body() has its margins and spacing.
    QTabBar* tabs_ = nullptr;
    IconView* verdict_;
    QLabel* validity_;
    QTreeWidget* fields_;
    QPlainTextEdit* value_;
    QPlainTextEdit* notice_;
    QPushButton* policy_;
    QLabel* rootDigest_;
};

class CCAInfoDlg final : public ActionDialog<AuthorityAction> {
public:
    CCAInfoDlg();

    void setRows(const std::vector<AuthorityRow>& rows);

private:
    // Hides the base's report(), so that the selected row goes along with the kind.
    void report(AuthorityAction::Kind kind);

    QTreeWidget* list_;
};

class CProgramInfoDlg final : public ActionDialog<ProgramInfoAction> {
public:
    CProgramInfoDlg(std::string_view version, std::string_view digest);
};

}  // namespace keystead::ui
