/*
 * Shows digests of root certificates for the user to compare, or takes one that the user types in.
 * The first two dialogs display digests and are answered by their buttons; the other two share
 * DigestEntry, which spreads a digest over four edits and joins it again in text(). No digest is
 * compared here: typed text goes to the caller, as a reported action or through answer().
 */
#include "keystead/ui/root_dialogs.h"

#include "keystead/ui/text.h"

namespace keystead::ui {
namespace {

constexpr int kWidth = 540;
constexpr const char* kTrustTitle = "최상위 인증기관 신뢰확인";

QLabel* digestIntroduction() {
    return paragraph("최상위 인증기관 인증서의 전자서명 검증키 해쉬값은 다음과 같습니다.",
                     role::kNote);
}

QLabel* comparisonAdvice() {
    return paragraph(
        "인증서 발급 신청시 받으신 신청서 하단의 검증키 해쉬값과 일치하는지 확인하시고, "
        "만약 일치하지 않는 경우 해당 등록기관에 문의하시기 바랍니다. ");
}

// A count of 0 or below leaves the number out; a count of 2 puts it in brackets after the first
// sentence.
QString retryMessage(int failures) {
    const QString mismatch = "입력한 인증서의 해쉬값이 일치하지 않습니다.";
    if (failures <= 0) {
        return mismatch + "\n\n아래에 다시 입력하세요";
    }
    return mismatch + QString(" ( 실패횟수 : %1 )\n\n아래에 다시  입력하세요").arg(failures);
}

}  // namespace

CRootHashDlg::CRootHashDlg(std::string_view digest) : Dialog(4000, kTrustTitle, kWidth) {
    addHeader("shield").addWidget(digestIntroduction());
    body().addWidget(digestLabel(digest, 4000));
    body().addWidget(comparisonAdvice());
    addAcceptButton()->setFocus();
}

CRootInstallDlg::CRootInstallDlg(std::string_view newDigest, std::string_view oldDigest)
    : Dialog(9023, kTrustTitle, kWidth) {
    addHeader("shield").addWidget(digestIntroduction());
    auto* digests = new Form(body());
    digests->addRow("신인증서", digestLabel(newDigest, 9022));
    digests->addRow("구인증서", digestLabel(oldDigest, 9023));
    body().addWidget(comparisonAdvice());
    body().addWidget(paragraph("최상위 인증기관의 인증서를 설치하시겠습니까? ", role::kStrong));
    addAcceptButton("예[&Y]")->setFocus();
    addRejectButton("아니오[&N]");
}

DigestEntry::DigestEntry(RootDigestKind kind, const std::array<int, kGroups>& ids) {
    // A quarter of the digest in hexadecimal digits: SHA-1 has 40, which makes 10 for each edit,
    // and SHA-256 has 64, which makes 16.
    const int groupLength = kind == RootDigestKind::Sha1 ? 10 : 16;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(8);
    for (size_t index = 0; index < kGroups; ++index) {
        QLineEdit* edit = edits_[index] = named(new QLineEdit, ids[index], role::kDigest);
        edit->setMaxLength(groupLength);
        edit->setAlignment(Qt::AlignCenter);
        edit->setInputMethodHints(Qt::ImhLatinOnly);
        // Grows with the group: 10 digits ask for 100 pixels, 16 for 148.
        edit->setMinimumWidth(groupLength * 8 + 20);
        row->addWidget(edit);
        // By the time the user types, the loop has ended and all of edits_ is filled, so index + 1
        // is valid as long as it is below kGroups; the last edit keeps the cursor. With the Tab
        // reason Qt selects what the next edit already holds, so typing replaces it.
        connect(edit, &QLineEdit::textChanged, this,
                [this, index, groupLength](const QString& text) {
                    if (text.size() >= groupLength && index + 1 < kGroups) {
                        edits_[index + 1]->setFocus(Qt::TabFocusReason);
                    }
                });
    }
    // Lets the dialogs call setFocus() on the entry as a whole and land in its first edit.
    setFocusProxy(edits_.front());
}

// Joins the groups as they are, with no separator and no check of their length: three full SHA-1
// groups and an empty one give 30 characters.
std::string DigestEntry::text() const {
    std::string joined;
    for (const QLineEdit* edit : edits_) {
        joined += ansiText(edit->text());
    }
    return joined;
}

CRootHashInputDlg::CRootHashInputDlg(RootDigestKind kind)
    : ActionDialog(9081, "최상위인증기관 신인증서 해쉬값 입력", kWidth),
      entry_(new DigestEntry(kind, {9054, 9058, 9059, 9060})) {
    const QString prompt = QString("최상위인증기관 인증서의 %1 해쉬값을 아래에 입력하세요.")
                               .arg(kind == RootDigestKind::Sha1 ? "SHA-1" : "SHA-256");
    addHeader("shield").addWidget(paragraph(prompt, role::kNote, 9064));
    // The entry was made without a parent; the layout gives it to the dialog, which then frees it.
    body().addWidget(entry_);
    onClick(addSideButton("최상위 인증기관 인증서 해쉬값 보기", 9072),
            [this] { report({RootDigestAction::Kind::OpenPage}); });
    addAcceptAndReject();
    entry_->setFocus();
}

// OK becomes a reported action that carries the text as it is at this moment. Dialog::accept() is
// not called here, unlike in the dialogs that are answered once through run().
void CRootHashInputDlg::accept() {
    report({RootDigestAction::Kind::Accept, entry_->text()});
}

CRootHashRetryDlg::CRootHashRetryDlg(RootDigestKind kind, int failures)
    : Dialog(9082, "최상위인증기관 인증서 해쉬값 입력", kWidth),
      entry_(new DigestEntry(kind, {9052, 9055, 9056, 9057})) {
    addHeader("untrusted").addWidget(paragraph(retryMessage(failures), role::kNote, 9062));
    body().addWidget(entry_);
    addAcceptAndReject();
    entry_->setFocus();
}

}  // namespace keystead::ui
