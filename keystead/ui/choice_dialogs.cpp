/*
 * Builds four dialogs that each take one choice: where to store a certificate, on which removable
 * drive, with which token driver, and why to revoke. Two tables supply the texts and control
 * numbers for the radio buttons, which enter their groups under the table's codes, so the checked
 * id is the answer itself. For a removable disk, the medium dialog opens the drive dialog and ends
 * only once a drive has been chosen there. The token driver dialog reports its row instead of
 * calling the base class's accept.
 */
#include "keystead/ui/choice_dialogs.h"

#include <QFile>
#include <QGridLayout>
#include <algorithm>

#include "keystead/ui/message_box.h"
#include "keystead/ui/text.h"
#include "platform/code_table.h"
#include "platform/paths.h"

namespace keystead::ui {
namespace {

// `code` doubles as the radio button's id in its group, while `buttonId` is the number of the
// control itself.
struct Medium {
    MediaType code;
    const char* name;
    const char* icon;
    int buttonId;
};

// In the order of the buttons.
constexpr auto kMedia = platform::codeTable<Medium>({
    {kMediaHardDisk, "하드디스크", "hard_disk", 9001},
    {kMediaRemovable, "이동식디스크", "removable_disk", 9002},
    {kMediaSmartCard, "저장토큰", "card", 9003},
    {kMediaToken, "보안토큰", "token", 9004},
});

struct Reason {
    int code;
    const char* name;
    int buttonId;
};

constexpr Reason kReasons[] = {
    {2, "개인키의 신뢰손상", 9010},
    {3, "소속이나 이름의 변경", 9011},
    {5, "인증서를 더이상 사용하지 않음", 9012},
};
// Must be one of the codes in kReasons: for any other, the group's button() gives null, and the
// constructor calls through the result.
constexpr int kPresetReason = 3;

/// Drawn as a card, and takes a click anywhere on it.
class Option final : public QRadioButton {
public:
    Option(const QString& text, int id) : QRadioButton(text) {
        named(this, id);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

private:
    // By default a radio button reacts only over its indicator and label, which would leave the
    // rest of the wide card dead.
    bool hitButton(const QPoint& point) const override { return rect().contains(point); }
};

const Medium& describe(MediaType type) {
    // The subscript is the medium's code, not its place in the table, which follows the buttons.
    return kMedia[type];
}

}  // namespace

QString mediumName(MediaType medium) {
    return describe(medium).name;
}

QIcon mediumIcon(MediaType medium) {
    return icon(describe(medium).icon);
}

CSelectMediaDlg::CSelectMediaDlg(const MediumRequest& request)
    : Dialog(9001, "인증서 저장 위치 선택", 480), request_(request) {
    addHeader("folder").addWidget(paragraph("인증서를 저장할 저장 위치를 선택하세요", role::kNote));
    auto* grid = new QGridLayout;
    grid->setSpacing(10);
    body().addSpacing(4);
    body().addLayout(grid);
    for (int place = 0; const Medium& medium : kMedia) {
        auto* option = new Option(medium.name, medium.buttonId);
        option->setIcon(icon(medium.icon));
        option->setIconSize({32, 32});
        option->setDisabled(request.disableCurrent && medium.code == request.currentMedium);
        media_.addButton(option, medium.code);
        // Two to a row: places 0 to 3 land at (0,0), (0,1), (1,0) and (1,1). The step to the next
        // place waits for the last use, in setColumnStretch.
        grid->addWidget(option, place / 2, place % 2);
        grid->setColumnStretch(place++ % 2, 1);
    }
    // The hard disk unless it is the current medium: the checked choice is one that OK can take,
    // and the one that the focus shows.
    QAbstractButton* preset = media_.button(kMediaHardDisk);
    // At most one medium is disabled, so when it is the hard disk, the removable disk can be
    // chosen.
    if (!preset->isEnabled()) {
        preset = media_.button(kMediaRemovable);
    }
    preset->setChecked(true);
    addAcceptAndReject();
    preset->setFocus();
}

void CSelectMediaDlg::accept() {
    // Starts from a fresh value, so a drive picked in an earlier attempt does not linger when the
    // user then takes another medium.
    choice_ = {static_cast<MediaType>(media_.checkedId())};
    if (choice_.medium == kMediaHardDisk &&
        !askYesNo("다른 저장매체에 비해 공인인증서 유출 등의 가능성이 큰 저장매체입니다. "
                  "그대로 진행하시겠습니까?")) {
        return;
    }
    if (choice_.medium == kMediaRemovable) {
        const auto root = CRemovableDiskDlg::choose(request_.drives);
        // Either no drive was found or the user cancelled; both lead back to this dialog, which
        // stays open.
        if (!root) {
            return;
        }
        choice_.driveRoot = *root;
    }
    // Holds only when the request left the current medium enabled. The comparison is by kind of
    // medium, so going from one removable drive to another is refused too, after the drive has
    // been chosen.
    if (choice_.medium == request_.currentMedium) {
        showWarning("같은 매체로는 복사를 할수 없습니다.");
        return;
    }
    Dialog::accept();
}

// Where the disk is mounted, as the file manager shows it, and the letter by which pages name it.
// Korean fonts draw "\" as the won sign, so "E:\" would read "E:₩".
QString CRemovableDiskDlg::driveText(const std::string& root) {
    // For a root "E:\" mounted at /media/usb the text is "/media/usb  (E:)"; without a mount point
    // it is just "E:".
    const platform::Path mountPoint = platform::nativePath(root);
    const QString letter = displayText(root.substr(0, 2));
    return mountPoint.empty() ? letter
                              : QFile::decodeName(mountPoint.c_str()) + "  (" + letter + ")";
}

// Having no drive and cancelling both give nullopt, but only the first shows a warning. The box is
// filled in the order of `roots`, so its index picks the root.
std::optional<std::string> CRemovableDiskDlg::choose(DriveList kind) {
    CStrArray roots;
    if (ListDrives(roots, kind) == 0) {
        showWarning("이동식 드라이브가 존재하지 않습니다.");
        return std::nullopt;
    }
    CRemovableDiskDlg dialog(roots);
    return dialog.run() ? std::optional(roots[dialog.drives_->currentIndex()]) : std::nullopt;
}

CRemovableDiskDlg::CRemovableDiskDlg(const CStrArray& roots)
    : Dialog(103, "이동식 디스크 선택", 400), drives_(comboBox(1022)) {
    addHeader("removable_disk")
        .addWidget(paragraph("이 시스템에 설치된 이동식 드라이브 목록입니다. "
                             "드라이브를 선택하고 확인을 눌러 주십시오. ",
                             role::kNote));
    for (const std::string& root : roots) {
        drives_->addItem(mediumIcon(kMediaRemovable), driveText(root));
    }
    (new Form(body()))->addRow("이동식 드라이브", drives_);
    addAcceptAndReject();
    drives_->setFocus();
}

CTokenDriverDlg::CTokenDriverDlg(const std::vector<std::string>& lines)
    : ActionDialog(9076, "보안토큰 구동프로그램 선택", 480),
      drivers_(table("보안토큰 구동프로그램 목록", {{"", 100}}, 9050)) {
    addHeader("token").addWidget(paragraph("보안토큰 구동프로그램을 선택하세요", role::kNote));
    drivers_->setHeaderHidden(true);
    drivers_->setFixedHeight(150);
    for (const std::string& line : lines) {
        (new QTreeWidgetItem(drivers_, {displayText(line)}))->setIcon(0, mediumIcon(kMediaToken));
    }
    selectFirstRow(*drivers_);
    body().addWidget(drivers_);
    addAcceptAndReject();
    drivers_->setFocus();
}

void CTokenDriverDlg::accept() {
    report({TokenDriverAction::Kind::Accept, selectedRow(*drivers_)});
}

CRevokeReasonDlg::CRevokeReasonDlg() : Dialog(9019, "인증서 폐지 사유 선택", 420) {
    addHeader("certificate_invalid").addWidget(paragraph("폐지사유를 선택하십시오.", role::kNote));
    auto* options = new QVBoxLayout;
    options->setSpacing(8);
    body().addSpacing(4);
    body().addLayout(options);
    for (const Reason& reason : kReasons) {
        auto* option = new Option(reason.name, reason.buttonId);
        reasons_.addButton(option, reason.code);
        options->addWidget(option);
    }
    // Has to come before the focus is set below: with no button checked, checkedButton would give
    // null.
    reasons_.button(kPresetReason)->setChecked(true);
    addAcceptAndReject();
    reasons_.checkedButton()->setFocus();
}

}  // namespace keystead::ui
