// The dialogs in which the user picks one of a few things: a medium, a drive, a token driver, a
// reason.
#pragma once

#include <QButtonGroup>

#include "keystead/support/dialogs.h"
#include "keystead/ui/dialog.h"

namespace keystead::ui {

/// The name and the icon under which a medium is offered.
QString mediumName(MediaType medium);
QIcon mediumIcon(MediaType medium);

class CSelectMediaDlg final : public Dialog {
public:
    explicit CSelectMediaDlg(const MediumRequest& request);

    MediumChoice answer() const { return choice_; }

private:
    void accept() override;

    MediumRequest request_;
    MediumChoice choice_;
    QButtonGroup media_;
};

class CRemovableDiskDlg final : public Dialog {
public:
    /// Warns instead when there is no such drive.
    static std::optional<std::string> choose(DriveList kind);

private:
    explicit CRemovableDiskDlg(const CStrArray& roots);
    static QString driveText(const std::string& root);

    QComboBox* drives_;
};

class CTokenDriverDlg final : public ActionDialog<TokenDriverAction> {
public:
    explicit CTokenDriverDlg(const std::vector<std::string>& lines);

private:
    void accept() override;

    QTreeWidget* drivers_;
};

class CRevokeReasonDlg final : public Dialog {
public:
    CRevokeReasonDlg();

    int answer() const { return reasons_.checkedId(); }

private:
    QButtonGroup reasons_;
};

}  // namespace keystead::ui
