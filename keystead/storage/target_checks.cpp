#include "keystead/storage/target_checks.h"

#include "keystead/kit/error.h"
#include "keystead/kit/text.h"
#include "keystead/support/user_interface.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/paths.h"

namespace keystead {
namespace {

constexpr uint32_t kLeastPublicMemory = 4000;
constexpr uint32_t kLeastPrivateMemory = 2000;

std::string validityText(const std::optional<kit::Certificate>& certificate) {
    const auto text = [](int64_t time) { return kit::localTimeText(time, "%Y-%m-%d %H:%M:%S"); };
    return certificate ? text(certificate->notBefore()) + " - " + text(certificate->notAfter())
                       : " - ";
}

}  // namespace

std::optional<kit::Certificate> decodeCertificate(ByteView encoding) {
    try {
        return kit::Certificate(encoding);
    } catch (const kit::Error&) {
        return std::nullopt;
    }
}

std::optional<kit::Certificate> readCertificateFile(const std::string& path) {
    // As large as a pair's file on a disk may be: the file in the way may lie on a stranger's disk.
    constexpr size_t kLargestCertificateFile = 1 << 20;
    const auto file = platform::readFile(platform::nativePath(path), kLargestCertificateFile);
    return file ? decodeCertificate(*file) : std::nullopt;
}

bool askToReplace(const kit::Certificate& source, const std::optional<kit::Certificate>& stored) {
    return userInterface().ask(
        "주의"_ko,
        platform::printfFormat(
            "복사하고자 하는 인증서가 선택한 저장매체에 존재합니다.그래도 진행하시겠습니까?\n\r\n"
            "          선택한 인증서 유효기간 : %s \n\r\n"
            "저장할 위치의 인증서 유효기간 : %s"_ko,
            validityText(source), validityText(stored)));
}

bool confirmCopy(const kit::Certificate& source, const std::optional<kit::Certificate>& stored) {
    if (!stored || source.notBefore() >= stored->notBefore()) {
        return askToReplace(source, stored);
    }
    userInterface().warn(
        "주의"_ko,
        platform::printfFormat(
            "복사하고자 하는 인증서의 유효기간이 선택한 저장매체의 인증서 보다 이전입니다.\n\r\n"
            "          선택한 인증서 유효기간 : %s\n\r\n"
            "저장할 위치의 인증서 유효기간 : %s"_ko,
            validityText(source), validityText(stored)));
    return false;
}

bool checkTokenMemory(const TokenInfo& token, const std::string& title) {
    if (token.freePublicMemory >= kLeastPublicMemory &&
        token.freePrivateMemory >= kLeastPrivateMemory) {
        return true;
    }
    userInterface().warn(
        title, "보안토큰 내 메모리가 부족합니다.\n\n불필요한 인증서는 삭제하여 주시기 바랍니다"_ko);
    return false;
}

}  // namespace keystead
