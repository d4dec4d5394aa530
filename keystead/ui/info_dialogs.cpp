/*
 * Builds three dialogs whose tabs, buttons and double clicks report actions instead of doing the
 * work themselves, so that the code that opened them decides what comes next. The certificate and
 * authority dialogs start without content and get it through setDetails() and setRows(), which
 * replace what was there and can be called again, for example after a reported change of tab. Rows
 * are tied to their data by position, so names, table rows and values must keep the same order.
 * The program dialog gets its texts in its constructor and reports a single action.
 */
#include "keystead/ui/info_dialogs.h"

#include "keystead/ui/text.h"

namespace keystead::ui {
namespace {

// Order matters: row n of the table takes its name from here and its value from entry n of
// details.fields, so a new name must go in at the place of its value.
constexpr std::array<const char*, CertDetails::kFieldCount> kFieldNames = {
    "버전",         "일련번호", "서명알고리즘", "발급자", "유효기간(시작)",
    "유효기간(끝)", "주체",     "주체대체이름", "공개키", "키사용",
    "확장키사용",   "CRL DP",   "인증서 정책",
};
// The place of the issuer in kFieldNames, counted from 0. If that name moves, this must follow, or
// showSelectedField() puts the issuer's full name under another row.
constexpr size_t kIssuerField = 3;
// In characters, counted after the conversion by displayText(); the issuer is exempt.
constexpr qsizetype kLongestValue = 1000;

// A certificate decides how long these texts are, so they scroll.
QPlainTextEdit* textView(const QString& name, int id, int height) {
    auto* view = named(new QPlainTextEdit, id);
    view->setAccessibleName(name);
    view->setReadOnly(true);
    view->setTabChangesFocus(true);
    view->setTabStopDistance(16);
    view->setContextMenuPolicy(Qt::NoContextMenu);
    view->setFixedHeight(height);
    return view;
}

}  // namespace

CCertInfoDlg::CCertInfoDlg()
    : ActionDialog(105, "인증서 정보", 600),
      verdict_(named(new IconView("trusted", 32), 9031)),
      validity_(paragraph({}, role::kHeading, 9015)),
      fields_(table("인증서 필드", {{"필드", 140}, {"값", 200}}, 1017)),
      value_(textView("필드 값", 1013, 64)),
      notice_(textView("인증서 정책 안내", 9070, 34)),
      policy_(button("추가정보", 9069)),
      rootDigest_(digestLabel({}, 9039)) {
    body().setContentsMargins(24, 12, 24, 16);
    body().setSpacing(10);
    tabs_ = addTabs(body(), {"서명용", "암호키분배용"}, 9021);
    // Connected after the tabs are in, because QTabBar also signals currentChanged when its first
    // tab becomes current, which would report an action that nobody chose.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int tab) {
        report(tab == 0 ? CertInfoAction::ShowSigning : CertInfoAction::ShowKeyManagement);
    });
    auto* verdict = new QHBoxLayout;
    body().addLayout(verdict);
    verdict->addWidget(verdict_);
    verdict->addWidget(validity_, 1);
    addFields();
    addRootDigest();

    QPushButton* page = addSideButton("최상위 인증기관 해쉬값 보기", 9072);
    QPushButton* authorities = addSideButton("인증기관 인증서 보기", 9025);
    QPushButton* ok = addAcceptButton();
    onClick(page, [this] { report(CertInfoAction::OpenRootDigestPage); });
    onClick(authorities, [this] { report(CertInfoAction::ShowAuthorities); });
    orderTabs({tabs_, fields_, value_, notice_, policy_, page, authorities, ok});
    fields_->setFocus();
}

void CCertInfoDlg::addFields() {
    for (const char* name : kFieldNames) {
        new QTreeWidgetItem(fields_, {name});
    }
    fields_->setFixedHeight(234);
    connect(fields_, &QTreeWidget::itemSelectionChanged, this, [this] { showSelectedField(); });
    body().addWidget(fields_);
    body().addWidget(value_);

    auto* row = new QHBoxLayout;
    body().addLayout(row);
    row->addWidget(notice_, 1);
    row->addWidget(policy_);
    onClick(policy_, [this] { report(CertInfoAction::OpenPolicy); });
}

void CCertInfoDlg::addRootDigest() {
    body().addSpacing(4);
    body().addWidget(caption("PC 에 저장된 최상위 인증기관 인증서의 해쉬값", role::kStrong));
    rootDigest_->setFixedHeight(56);
    body().addWidget(rootDigest_);
    body().addWidget(
        paragraph("위 해쉬값과 최상위인증기관 홈페이지에 게시된 원래의 해쉬값이 "
                  "동일해야 해킹되지 않은 안전한 인증서 입니다.",
                  role::kNote));
}

// Keeps a copy first, since showSelectedField() reads details_ whenever the selection changes,
// long after this call has returned.
void CCertInfoDlg::setDetails(const CertDetails& details) {
    details_ = details;
    // QTabBar signals only a change: a call that answers a click on the second tab finds it
    // current and reports nothing, whereas key management details for a dialog still on its first
    // tab do report ShowKeyManagement.
    tabs_->setCurrentIndex(details.purpose == CertPurpose::Signing ? 0 : 1);
    verdict_->setIcon(details.trusted ? "trusted" : "untrusted");
    validity_->setText(displayText(details.validityText));
    for (int row = 0; const std::string& value : details.fields) {
        // The table shows one line per row, so simplified() turns line breaks and runs of blanks
        // into single blanks; the view below gets the text with its breaks.
        fields_->topLevelItem(row++)->setText(1, displayText(value).simplified());
    }
    notice_->setPlainText(displayText(details.policyNotice));
    policy_->setEnabled(details.hasPolicyAddress);
    rootDigest_->setText(GroupDigestText(details.rootDigest).toUpper());
    // New texts leave the selection as it is, so no signal refreshes the view below. Without this
    // call it would go on showing the value of the former certificate.
    showSelectedField();
}

// With nothing selected, row 0 stands in. A value of 1500 characters is cut to its first 1000
// here, while the issuer row shows issuerDn, uncut, instead of the text in the table.
void CCertInfoDlg::showSelectedField() {
    const size_t row = selectedRow(*fields_).value_or(0);
    value_->setPlainText(row == kIssuerField
                             ? displayText(details_.issuerDn)
                             : displayText(details_.fields.at(row)).left(kLongestValue));
}

CCAInfoDlg::CCAInfoDlg()
    : ActionDialog(9030, "인증기관 정보", 600),
      list_(table("인증기관 인증서 목록", {{"사용자", 200}, {"발급자", 210}, {"구분", 110}}, 202)) {
    using Kind = AuthorityAction::Kind;
    addHeader("shield");
    QTabBar* tabs = addTabs(body(), {"중개인증기관", "신뢰하는 최상위인증기관"}, 201);
    list_->setFixedHeight(208);
    body().addWidget(list_);

    QPushButton* view = addSideButton("인증서보기", 9025);
    QPushButton* check = addSideButton("최상위 인증기관 검증", 9028);
    orderTabs({tabs, list_, view, check, addAcceptButton()});
    // The first tab is current at the start and this button belongs to the second. An explicit
    // hide() also holds when the dialog itself is shown.
    check->hide();

    connect(tabs, &QTabBar::currentChanged, this, [this, check](int tab) {
        check->setVisible(tab == 1);
        report(tab == 1 ? Kind::ShowRoots : Kind::ShowIntermediates);
    });
    connect(list_, &QTreeWidget::doubleClicked, this, [this] { report(Kind::View); });
    onClick(view, [this] { report(Kind::View); });
    onClick(check, [this] { report(Kind::CheckRoot); });
    list_->setFocus();
}

// The order given must be kept: report() hands back a position, which the caller can match only
// against its own list. Selecting the first row lets View work without a click in the list.
void CCAInfoDlg::setRows(const std::vector<AuthorityRow>& rows) {
    list_->clear();
    for (const AuthorityRow& row : rows) {
        auto* item = new QTreeWidgetItem(
            list_, {displayText(row.subject), displayText(row.issuer), displayText(row.kind)});
        item->setIcon(0, icon("certificate"));
    }
    selectFirstRow(*list_);
}

// Adds the selected position to each kind, so a double click on the third row reports {View, 2}.
// No selection gives 0 as well, even in an empty list, so a receiver has to check the position
// against its rows.
void CCAInfoDlg::report(AuthorityAction::Kind kind) {
    ActionDialog::report({kind, selectedRow(*list_).value_or(0)});
}

// Shows the digest for the user to compare with the linked page; the dialog itself compares
// nothing.
CProgramInfoDlg::CProgramInfoDlg(std::string_view version, std::string_view digest)
    : ActionDialog(9068, "Quillmark 프로그램정보", 540) {
    addHeader("shield").addWidget(paragraph(
        "이 프로그램은 Quillmark 에서 제공하는 인증서 발급 및 관리 프로그램입니다. ", role::kNote));
    auto* row = new QHBoxLayout;
    body().addSpacing(4);
    body().addLayout(row);
    row->addWidget(caption("Quillmark 프로그램 버전 "));
    row->addWidget(paragraph(displayText(version), role::kStrong, 9034), 1);
    body().addWidget(paragraph("이 프로그램의 확인값은 다음과 같습니다."));
    body().addWidget(digestLabel(digest, 9040));
    body().addWidget(
        paragraph("위의 프로그램 확인값과 아래 연결된 페이지의 Client Hash Value 와 "
                  "비교하여 프로그램의 변조 유무를 확인하실 수 있습니다.",
                  role::kNote));
    onClick(addSideButton("Quillmark 프로그램 해쉬값 확인", 9025),
            [this] { report(ProgramInfoAction::OpenPage); });
    addAcceptButton("닫기")->setFocus();
}

}  // namespace keystead::ui
