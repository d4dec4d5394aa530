#include "keystead/manager/presenters/root_digest.h"

#include <algorithm>
#include <cctype>

#include "keystead/cltk/algorithms.h"
#include "keystead/manager/presenters/pages.h"
#include "keystead/storage/root_cert_process.h"
#include "keystead/support/dialogs.h"
#include "keystead/support/user_interface.h"
#include "platform/code_page.h"

namespace keystead {
namespace {

constexpr int kRetries = 2;

// Tells the user of a match. What is no hexadecimal digit counts as 0.
bool confirmMatch(std::string typed, ByteView expected) {
    const auto isNoDigit = [](unsigned char digit) { return !std::isxdigit(digit); };
    std::ranges::replace_if(typed, isNoDigit, '0');
    if (expected.empty() || !platform::toLower(typed).starts_with(platform::toHex(expected))) {
        return false;
    }
    userInterface().showMessage(
        {"확인"_ko, "최상위 기관의 인증서를 신뢰할 수 있습니다."_ko, MessageIcon::Information});
    return true;
}

// False when every further try was wrong too.
bool matchOrGiveUp(ByteView expected, RootDigestKind kind) {
    for (int failures = 1; failures <= kRetries; ++failures) {
        const auto typed = dialogs().askRootDigestAgain(kind, failures);
        if (!typed || confirmMatch(*typed, expected)) {
            return true;
        }
    }
    return false;
}

// False when the user wanted it and it failed.
bool offerReinstallation(int hashAlgorithm) {
    if (!userInterface().ask("주의"_ko,
                             "인증서 해쉬값이 검증 실패 횟수가 3번을 초과하였습니다.\n\n"
                             "최상위 인증기관 인증서를 다시 설치 하시겠습니까?"_ko)) {
        return true;
    }
    CRootCertProcess process;
    process.SetHashAlg(hashAlgorithm);
    if (std::string failure; process.GetRootCert(failure) != storage::kSuccess) {
        userInterface().warn(
            "오류"_ko, "최상위 인증기관 인증서를 설치하는데 실패하였습니다.\n\r\n"_ko + failure);
        return false;
    }
    return true;
}

}  // namespace

void runRootDigestDialog(ByteView expected, int hashAlgorithm) {
    using Kind = RootDigestAction::Kind;
    const auto kind = hashAlgorithm == cltk::kSha1 ? RootDigestKind::Sha1 : RootDigestKind::Sha256;
    const auto window = dialogs().openRootDigest(kind);
    for (auto action = window->next(); action.kind != Kind::Close; action = window->next()) {
        if (action.kind == Kind::OpenPage) {
            openRootDigestPage();
        } else if (confirmMatch(action.digest, expected) || matchOrGiveUp(expected, kind) ||
                   offerReinstallation(hashAlgorithm)) {
            return;
        }
    }
}

}  // namespace keystead
