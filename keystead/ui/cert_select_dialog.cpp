/*
 * Builds the certificate chooser and turns clicks, keys and choices into reports, each with the
 * kind of action, the medium and the selected row. It loads no certificates itself: a change of
 * medium is only reported, and rows come in through setRows. The password leaves only with an
 * Accept report. Whether the password field is enabled, settled at construction, also steers where
 * the focus goes after a click, a typed character or a wipe.
 */
#include "keystead/ui/cert_select_dialog.h"

#include <QKeyEvent>

#include "keystead/ui/caps_lock_warning.h"
#include "keystead/ui/choice_dialogs.h"
#include "keystead/ui/text.h"

namespace keystead::ui {
namespace {

using Kind = CertSelectAction::Kind;
using SecretField = CertSelectRequest::SecretField;

constexpr int kLongestSecret = 50;

/// A character of text, not a key that moves or acts.
bool isTyped(const QKeyEvent& event) {
    // Enter and the arrows give no printable text, and a space is left to the list. Ctrl+V is
    // ruled out by its modifier, while Shift passes, so capitals count as typed.
    const QString text = event.text();
    return !text.isEmpty() && text.at(0).isPrint() && text.at(0) != ' ' &&
           (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
}

}  // namespace

CCertSelectDlg::CCertSelectDlg(const CertSelectRequest& request)
    : ActionDialog(104, "인증서 선택", 640),
      media_(comboBox(1004)),
      list_(
          table("인증서 목록",
                {{"  소유자명", 200}, {"   발급기관", 130}, {"   구분", 140}, {"     만료일", 100}},
                1005)),
      browse_(button("찾아보기", 9037)),
      secretLabel_(caption("인증서 암호 (대소문자구분)", role::kPlain, 1009)),
      secret_(new SecretEdit(1006)) {
    addHeader("shield");
    addTabs(body(), {"일반"}, 1044)->setFocusPolicy(Qt::NoFocus);
    addMedia(request.firstMedium);
    addList();
    addSecret(request.secretField);

    QPushButton* about = addSideButton("> 프로그램 정보 보기", 9025, role::kLink);
    QPushButton* ok = addAcceptButton();
    QPushButton* view = addButton("인증서 내용 보기", 1003);
    QPushButton* close = addRejectButton("닫기");
    ok->setEnabled(request.canAccept);
    reportOn(about, Kind::ShowProgramInfo);
    reportOn(view, Kind::View);

    // The usual way through is the list, the password, OK.
    orderTabs({media_, list_, secret_, ok, view, close, browse_, about});
    // Comes after the controls are in place: it makes itself a child of the password field's
    // window and filters the events of the widgets that exist there by then.
    new CapsLockWarning(*secret_);
    list_->setFocus();
}

void CCertSelectDlg::addMedia(MediaType first) {
    // The index of an item is its medium's code.
    for (const MediaType medium : {kMediaRemovable, kMediaToken, kMediaSmartCard, kMediaHardDisk}) {
        media_->addItem(mediumIcon(medium), mediumName(medium));
    }
    media_->setCurrentIndex(first);
    // This signal comes only from the user's own choice, even of the same item, so setting the
    // index above sends no report.
    connect(media_, &QComboBox::activated, this, [this] { report(Kind::ChangeMedium); });
    (new Form(body()))->addRow("인증서 저장위치", media_);
}

void CCertSelectDlg::addList() {
    list_->setFixedHeight(208);
    connect(list_, &QTreeWidget::clicked, this, [this] {
        if (secret_->isEnabled()) {
            secret_->setFocus();
        }
    });
    connect(list_, &QTreeWidget::doubleClicked, this, [this] { report(Kind::View); });
    body().addWidget(list_);

    browse_->setIcon(icon("folder"));
    reportOn(browse_, Kind::Browse);
    auto* row = new QHBoxLayout;
    body().addLayout(row);
    row->addWidget(caption("사용하려는 인증서가 없을 경우 찾아보기를 이용하십시오 ", role::kNote),
                   1);
    row->addWidget(browse_);
}

void CCertSelectDlg::addSecret(SecretField field) {
    auto* panel = named(new QFrame, kNoId, role::kPanel);
    body().addWidget(panel);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    row->addWidget(new IconView("lock", 20));
    row->addWidget(secretLabel_);
    row->addWidget(secret_, 1);
    secretLabel_->setBuddy(secret_);
    secret_->setMaxLength(kLongestSecret);
    // Disabling the panel disables the field inside it, which is what the isEnabled checks
    // elsewhere read. Any value but Shown disables it, and Hidden also takes it off the screen.
    panel->setEnabled(field == SecretField::Shown);
    panel->setHidden(field == SecretField::Hidden);
}

// Replaces the whole list. With rows, the first is selected and the list takes the focus; with
// none, the focus is not moved.
void CCertSelectDlg::setRows(const std::vector<CertRow>& rows) {
    list_->clear();
    for (const CertRow& row : rows) {
        auto* item = new QTreeWidgetItem(list_, {displayText(row.owner), displayText(row.issuer),
                                                 displayText(row.policy), displayText(row.expiry)});
        item->setIcon(0, icon(row.validNow ? "certificate" : "certificate_invalid"));
    }
    if (!rows.empty()) {
        selectFirstRow(*list_);
        list_->setFocus();
    }
}

void CCertSelectDlg::setSecretLabel(std::string_view label) {
    secretLabel_->setText(displayText(label));
}

void CCertSelectDlg::clearSecret() {
    secret_->wipe();
    if (secret_->isEnabled()) {
        secret_->setFocus();
    }
}

void CCertSelectDlg::reportOn(QAbstractButton* button, Kind kind) {
    onClick(button, [this, kind] { report(kind); });
}

// Reads the controls at the moment of the call. For kinds other than Accept the secret is left
// empty, so viewing or changing the medium does not copy the password.
void CCertSelectDlg::report(Kind kind) {
    ActionDialog::report({kind, static_cast<MediaType>(media_->currentIndex()), selectedRow(*list_),
                          kind == Kind::Accept ? secret_->secret() : platform::SecretString()});
}

void CCertSelectDlg::accept() {
    report(Kind::Accept);
}

// True marks a key as dealt with here, either ignored or already acted on; false leaves it to the
// target. Enter, for example, is ignored in the list but goes through in the password field.
bool CCertSelectDlg::dropsKey(const QWidget& target, const QKeyEvent& event) {
    const int key = event.key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // A button that has the focus takes Enter as it takes Space.
        return &target != secret_ && !qobject_cast<const QPushButton*>(&target);
    }
    // The focus starts in the list, but what is typed there at once is the password.
    if (&target == list_ && secret_->isEnabled() && isTyped(event)) {
        secret_->setFocus();
        // The event was addressed to the list, so moving the focus alone would lose this first
        // character. Later keys reach the field directly.
        secret_->insert(event.text());
        return true;
    }
    if (&target != media_) {
        return false;
    }
    if (key == Qt::Key_Space) {
        // Sends the same report as choosing an item, though the index has not changed.
        report(Kind::ChangeMedium);
        return true;
    }
    // Stepping through the closed box would ask for a PIN or a drive at every step.
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        media_->showPopup();
        return true;
    }
    return false;
}

}  // namespace keystead::ui
