/*
 * Settles which certificate a management operation works on, and asks for the new password or the
 * revocation reason that it may need. CertSelect takes the choice from the dialog or from the
 * preset values, keeps it in cert_ and ends with CheckValidity, so its result also tells when the
 * certificate ends soon. InputPWD writes into the same cert_, which a later CertSelect replaces as
 * a whole. The code after a call of cancel counts on that call not returning.
 */
#include <chrono>

#include "keystead/cltk/cmp.h"
#include "keystead/manager/cert_issue_management.h"
#include "keystead/manager/password_rule.h"
#include "keystead/manager/presenters/selection.h"
#include "keystead/support/user_interface.h"
#include "platform/clock.h"
#include "platform/code_page.h"

namespace keystead {
namespace {

constexpr std::chrono::days kRenewalPeriod{30};

std::optional<std::string> faultOf(const platform::SecretString& password) {
    std::string message;
    return CheckPasswordRule(password, message) ? std::nullopt : std::optional(message);
}

}  // namespace

// A preset outside 1 to kAllCas counts as not set, so the 0 that CertSelect writes gives the
// fallback.
int CCertIssueManagement::presetCaMaskOr(int fallback) const {
    return presetCaMask_ >= 1 && presetCaMask_ <= kAllCas ? presetCaMask_ : fallback;
}

int CCertIssueManagement::CertSelect(SelectMode mode, int caMask, DriveList drives) {
    const LoggedStep logged("CertSelect");
    // A preset mask serves one selection; caMask came by value and keeps what the caller derived
    // from it.
    presetCaMask_ = 0;
    if (!storage_ || setup_.tcp.host.empty()) {
        cancel("초기화작업에 실패했습니다. 초기화작업을 먼저 수행하십시오"_ko, kMgmtInitFailed);
    }
    // A request to the authority opens its own session, in the toolkit context.
    tokenService_ = mode == SelectMode::LifeCycle ? nullptr : std::make_unique<CPKCS11Util>();

    CertChoice choice({mode, caMask, drives, hashAlgorithm_, programFolder_}, *session_, *storage_,
                      tokenService_.get());
    if (preset_.useDialogs) {
        if (!runSelectionDialog(choice)) {
            cancel();
        }
    } else if (const int code =
                   choice.SelectCertNoUI(preset_.medium, preset_.mediumName(), preset_.pin.text(),
                                         preset_.subjectDn, preset_.password.text())) {
        // The record gets the general code with the choice's own cause, while the thrown code is
        // the one that the choice returned.
        errors_.SetErrorInfo("CertSelect", kMgmtChoiceFailed, choice.error());
        throw Stop{code};
    }
    // A choice may end without certificate bytes, which CheckValidity would need for the end date.
    if (choice.chosen().signCert.empty()) {
        errors_.SetErrorInfo("CertSelect", kMgmtChoiceFailed, causeOf(storage::kCertNotRead));
        throw Stop{kMgmtNoCertificate};
    }
    cert_ = choice.chosen();
    lastDisplayRecord_ = cert_.displayRecord;
    return CheckValidity();
}

int CCertIssueManagement::CheckValidity() const {
    using namespace std::chrono;
    const sys_seconds end{seconds(kit::Certificate(cert_.signCert).notAfter())};
    // Cut to whole days: 30 days and 23 hours left count as 30 and still warn, 31 days do not.
    const auto left = duration_cast<days>(end - floor<seconds>(platform::clock().now()));
    if (left < days(1) || left > kRenewalPeriod) {
        return kMgmtOk;
    }
    if (preset_.useDialogs) {
        userInterface().warn("확인"_ko,
                             platform::printfFormat("인증서 갱신기간이 %d 일 남았습니다."_ko,
                                                    static_cast<int>(left.count())));
    }
    return kMgmtEndsSoon;
}

void CCertIssueManagement::InputPWD() {
    const LoggedStep logged("InputPWD");
    const auto password = dialogs().askNewPassword(faultOf);
    if (!password) {
        cancel("비밀번호 입력을 취소하였습니다"_ko);
    }
    cert_.password = password->view();
}

int CCertIssueManagement::SelectResonRevoke() {
    const LoggedStep logged("SelectResonRevoke");
    // Without dialogs a reason of 0 means none was given, and key compromise stands in for it.
    if (!preset_.useDialogs) {
        // Another operation's configuration names no reason.
        return preset_.revokeReason != 0 ? preset_.revokeReason : CLTK_REASON_KEY_COMPROMISE;
    }
    const auto reason = dialogs().askRevokeReason();
    if (!reason) {
        cancel("인증서 폐지사유 선택을 취소하였습니다."_ko);
    }
    return *reason;
}

}  // namespace keystead
