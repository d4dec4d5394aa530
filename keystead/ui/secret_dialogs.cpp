/*
 * Asks for codes, passwords, PINs and numbers, and turns back unfit input while the dialog is
 * still open. An accept() defined here checks first, warns and puts the cursor back, and goes on
 * to Dialog::accept() only with input that passes, so an answer read after a successful run() has
 * been through those checks. Secrets leave their edits through secret() as a SecretString. As
 * showWarning() runs a dialog of its own, all of this belongs on the GUI thread.
 */
#include "keystead/ui/secret_dialogs.h"

#include "keystead/ui/caps_lock_warning.h"
#include "keystead/ui/message_box.h"
#include "keystead/ui/text.h"
#include "platform/code_page.h"

namespace keystead::ui {
namespace {

constexpr int kWidth = 440;
constexpr int kLongestCode = 21;
constexpr int kLongestPassword = 50;
constexpr int kLongestNewPassword = 30;
constexpr int kLongestCardPin = 8;
// This length and the next are the two that CIdentityNumberDlg::accept() lets through; the longer
// one is also the limit of its edit.
constexpr int kResidentNumberLength = 13;
constexpr int kBusinessNumberLength = 10;

}  // namespace

CIssueCodeDlg::CIssueCodeDlg()
    : Dialog(9000, "인증서 발급/재발급", kWidth),
      reference_(named(new QLineEdit, 9000)),
      code_(new SecretEdit(9002, QLineEdit::Normal)) {
    addHeader("certificate")
        .addWidget(paragraph("※ 공인인증기관으로부터 안내받은\n참조번호와 인가코드를 입력하세요",
                             role::kAlert, 9046));
    body().addSpacing(4);
    body().addWidget(paragraph("참조번호와 인가코드를 입력하세요.", role::kAlert, 9047));

    allowDigitsOnly(*reference_);
    reference_->setMaxLength(kLongestCode);
    code_->setMaxLength(kLongestCode);
    auto* fields = new Form(body());
    fields->addRow("참조번호", reference_);
    fields->addRow("인가코드", code_);
    addAcceptAndReject();
    reference_->setFocus();
    openBesidePage();  // The page shows the codes that it asks for.
}

// Looks at both edits before it warns, so that two empty ones give one message that names both.
// The cursor goes to the first edit that is empty.
void CIssueCodeDlg::accept() {
    const bool noReference = reference_->text().isEmpty();
    const bool noCode = code_->text().isEmpty();
    if (noReference) {
        showWarning(noCode ? "참조번호 인가코드를 입력하십시오." : "참조번호를 입력하십시오.");
        reference_->setFocus();
    } else if (noCode) {
        showWarning("인가코드를 입력하십시오.");
        code_->setFocus();
    } else {
        Dialog::accept();
    }
}

IssueCodes CIssueCodeDlg::answer() const {
    IssueCodes codes{ansiText(reference_->text().trimmed()), {}};
    // A named variable, so that the secret lives through the whole loop, whatever trimmed() gives
    // back.
    const platform::SecretString typed = code_->secret();
    for (const char& character : platform::trimmed(typed)) {
        // Hyphens are dropped wherever they stand: 1234-5678 becomes 12345678. The characters go
        // one by one from one SecretString to the other, so this loop builds no ordinary string
        // with the code in it.
        if (character != '-') {
            codes.authorizationCode.append({&character, 1});
        }
    }
    return codes;
}

// To be called once, in the constructor of a derived dialog: accept() relies on the edit and the
// warning that are set here. It also adds the buttons, so the derived dialog must not add them
// again. The edit is returned so that the caller can limit its length.
SecretEdit& SecretDialog::addSecret(const QString& label, int id, const QString& emptyWarning) {
    emptyWarning_ = emptyWarning;
    edit_ = new SecretEdit(id);
    (new Form(body()))->addRow(label, edit_);
    addAcceptAndReject();
    new CapsLockWarning(*edit_);
    edit_->setFocus();
    return *edit_;
}

// The check shared by the dialogs with a single secret: an empty edit is turned back, and whether
// other text is the right secret is left to the caller.
void SecretDialog::accept() {
    if (edit_->text().isEmpty()) {
        showWarning(emptyWarning_);
        edit_->setFocus();
    } else {
        Dialog::accept();
    }
}

CCertPasswordDlg::CCertPasswordDlg() : SecretDialog(9024, "인증서 암호", kWidth) {
    addHeader("lock").addWidget(
        paragraph("인증서의 본인 확인이 필요합니다. \n인증서 암호를 입력해주십시오.", role::kNote));
    addSecret("인증서 암호", 1006, "인증서 암호를 입력하십시오.").setMaxLength(kLongestPassword);
}

CTokenPINDlg::CTokenPINDlg(PinStyle style)
    : SecretDialog(9021, style == PinStyle::Token ? "보안토큰 PIN 번호 입력" : "PIN 번호를 입력",
                   kWidth) {
    const bool token = style == PinStyle::Token;
    const QString subject = token ? "보안토큰 PIN 번호를" : "PIN 번호를";
    addHeader(token ? "token" : "card")
        .addWidget(paragraph(subject + " 입력하세요", role::kNote, 9061));
    SecretEdit& pin = addSecret("PIN 번호 ", 9014, subject + " 입력하십시오.");
    // The limit of 8 is for card PINs; with a token the edit keeps the limit that it came with.
    if (!token) {
        pin.setMaxLength(kLongestCardPin);
    }
}

CIdentityNumberDlg::CIdentityNumberDlg()
    : Dialog(9020, "주민등록번호입력", kWidth), number_(new SecretEdit(9013, QLineEdit::Normal)) {
    addHeader("person").addWidget(paragraph(
        "주민등록번호 또는 사업자등록번호를\n\"-\" 은 생략하고 입력하세요.", role::kNote));
    allowDigitsOnly(*number_);
    number_->setMaxLength(kResidentNumberLength);
    (new Form(body()))->addRow("  주민등록번호\n(사업자등록번호)", number_);
    addAcceptAndReject();
    number_->setFocus();
}

void CIdentityNumberDlg::accept() {
    // Counts characters, which allowDigitsOnly() in the constructor is there to keep to digits.
    // Lengths of 13 and 10 pass, 11 and 12 are turned back, and nothing else about the number is
    // checked here.
    const qsizetype length = number_->text().size();
    if (length == kResidentNumberLength || length == kBusinessNumberLength) {
        Dialog::accept();
    } else {
        showWarning("올바른 주민등록번호(사업자번호) 형식이 아닙니다");
        number_->setFocus();
    }
}

CNewPasswordDlg::CNewPasswordDlg(PasswordRule rule)
    : Dialog(9011, "새로운 인증서 암호 입력", 520),
      rule_(std::move(rule)),
      password_(new SecretEdit(9006)),
      repetition_(new SecretEdit(9007)) {
    addHeader("key");
    QPushButton* understood = addRules();

    body().addWidget(paragraph("※ 인증서 암호를 입력하세요.", role::kStrong));
    auto* fields = new Form(body());
    fields->setVerticalSpacing(18);  // Room for the Caps Lock warning.
    fields->addRow("인증서 암호", password_);
    fields->addRow("인증서 암호 확인", repetition_);
    body().addWidget(
        paragraph("※ 인증서 암호는 분실되지 않도록 관리하여 주십시오.\n\n"
                  " 공인인증기관은 가입자의 암호를 저장하지 않으므로 \n"
                  "분실시 재발급 신청을 통해 암호를 다시 설정하여야\n합니다.",
                  role::kAlert, 9008));
    password_->setMaxLength(kLongestNewPassword);
    repetition_->setMaxLength(kLongestNewPassword);

    QPushButton* ok = addAcceptButton();
    addRejectButton();
    // Captures by value what it needs, since the copy in the click handler runs long after the
    // constructor has ended.
    const auto allowEntry = [this, ok](bool allowed) {
        password_->setEnabled(allowed);
        repetition_->setEnabled(allowed);
        ok->setEnabled(allowed);
    };
    // Nothing can be typed or accepted until the user has confirmed the rules in the panel.
    allowEntry(false);
    // The order matters: Qt ignores setFocus() on a disabled widget, so the edits are enabled
    // first, and the focus leaves this button before it is disabled, or Qt would pick the next
    // place itself. From then on OK is the default button.
    onClick(understood, [this, allowEntry, understood, ok] {
        allowEntry(true);
        password_->setFocus();
        understood->setEnabled(false);
        ok->setDefault(true);
    });
    new CapsLockWarning(*password_);
    understood->setFocus();
}

// Returns the button by which the user confirms them.
QPushButton* CNewPasswordDlg::addRules() {
    // These lines inform the user and enforce nothing. What is turned back is decided in
    // objection(), partly by rule_, so a change of the wording here changes no check.
    auto* panel = named(new QFrame, kNoId, role::kPanel);
    body().addWidget(panel);
    auto* rules = new QVBoxLayout(panel);
    rules->setContentsMargins(16, 14, 16, 12);
    rules->setSpacing(7);
    rules->addWidget(caption("※ 인증서 암호 설정시 주의사항 (아래 조건 모두)", role::kStrong));
    for (const char* rule : {
             "1. 10자리 이상",
             "2. 영문자, 숫자, 특수문자 모두 포함  (단 ‘,“,￦,|  4종 제외)",
             "3. 동일한 문자 (3회) 반복 금지",
             "4. 영문자 대.소문자 구별",
             "5. 스페이스(space) 문자는 암호 앞/뒤 사용 불가",
         }) {
        rules->addWidget(caption(rule));
    }
    QPushButton* understood = button("확 인", 9025, role::kPrimary);
    auto* row = new QHBoxLayout;
    rules->addLayout(row);
    row->setSpacing(12);
    row->addStretch();
    row->addWidget(caption("위 내용을 이해했습니다"));
    row->addWidget(understood);
    return understood;
}

// After any objection both edits are wiped, not just after a mismatch, and the user starts again
// in the first one. Dialog::accept() is reached only when objection() has nothing to say.
void CNewPasswordDlg::accept() {
    if (const auto warning = objection()) {
        showWarning(*warning);
        password_->wipe();
        repetition_->wipe();
        password_->setFocus();
    } else {
        Dialog::accept();
    }
}

// The first objection found is the one shown, and nullopt means that there is none. The order
// counts: rule_ gets a password only once it is not empty, was typed twice alike and has no blanks
// at its ends.
std::optional<QString> CNewPasswordDlg::objection() const {
    if (password_->text().isEmpty() || repetition_->text().isEmpty()) {
        return "인증서 암호를 입력하십시오.";
    }
    if (password_->text() != repetition_->text()) {
        return "인증서 암호가 일치하지 않습니다.";
    }
    const platform::SecretString password = password_->secret();
    // A size that changes gives away blanks at either end: a blank followed by three letters has 4
    // characters, and 3 once trimmed.
    if (platform::trimmed(password).size() != password.size()) {
        return "인증서 암호의 앞 또는 뒤에 공백문자가 존재합니다. 공백문자 없이 입력하십시오.";
    }
    // The rule answers with a text when the password breaks it, and that text is shown as the
    // warning.
    if (const auto broken = rule_(password)) {
        return displayText(*broken);
    }
    return std::nullopt;
}

LoginDialog::LoginDialog(std::string_view server, bool atProxy)
    : Dialog(kNoId, atProxy ? "프록시 서버 로그인" : "서버 로그인", kWidth),
      name_(new QLineEdit),
      password_(new SecretEdit(kNoId)) {
    // The dialog and its password edit have no numeric id, so object names identify the parts.
    setObjectName("login");
    name_->setObjectName("name");
    password_->setObjectName("password");
    addHeader("lock").addWidget(
        paragraph(displayText(server) + "\n사용자 이름과 암호를 입력하세요.", role::kNote));
    auto* fields = new Form(body());
    fields->addRow("사용자 이름", name_);
    fields->addRow("암호", password_);
    addAcceptAndReject();
    new CapsLockWarning(*password_);
    name_->setFocus();
}

// The name is not trimmed, unlike the reference number in CIssueCodeDlg, so blanks typed around it
// are passed on.
NetworkLogin LoginDialog::answer() const {
    return {ansiText(name_->text()), password_->secret()};
}

}  // namespace keystead::ui
