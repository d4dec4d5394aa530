#include "keystead/manager/password_rule.h"

#include "platform/code_page.h"
#include "platform/format.h"

namespace keystead {
namespace {

constexpr size_t kShortest = 10;
constexpr int kLongestRun = 2;
constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kSmallLetters = "abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kCapitals = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view kSpecials = "`-=[];,./?><:}{+_)(*&^%$#@!~ ";
constexpr std::string_view kForbidden = "\\\"'|";

std::string characterFault(std::string_view password) {
    for (const char character : password) {
        if (kForbidden.find(character) != std::string_view::npos) {
            return "사용 금지된 문자가 포함 되지 않도록 다시 입력하십시오.\r\n"
                   "(작은따옴표('), 큰따옴표(\"), 원표시(\\), 버티컬바(|) 제외)"_ko;
        }
        if (std::search_n(password.begin(), password.end(), kLongestRun + 1, character) !=
            password.end()) {
            return "비밀번호는 동일문자가 연속으로 3번이상 반복되지 않도록 입력하십시오."_ko;
        }
    }
    return {};
}

std::string mixtureFault(std::string_view password, bool needsBothCases, bool needsSpecial) {
    const auto has = [&](std::string_view characters) {
        return password.find_first_of(characters) != std::string_view::npos;
    };
    const bool hasLetters = needsBothCases ? has(kSmallLetters) && has(kCapitals)
                                           : has(kSmallLetters) || has(kCapitals);
    if (has(kDigits) && hasLetters && (!needsSpecial || has(kSpecials))) {
        return {};
    }
    return platform::printfFormat("비밀번호는 반드시 %s숫자%s 조합으로 입력하십시오."_ko,
                                  needsBothCases ? "영문자 대소문자, "_ko : "영문자, "_ko,
                                  needsSpecial ? ", 특수문자"_ko : std::string());
}

}  // namespace

bool CheckPasswordRule(std::string_view password, std::string& message, bool needsBothCases,
                       bool needsSpecial) {
    password = platform::trimmed(password);
    message = password.size() < kShortest ? "비밀번호 길이는 10자리 이상이어야 합니다."_ko
                                          : characterFault(password);
    if (message.empty()) {
        message = mixtureFault(password, needsBothCases, needsSpecial);
    }
    return message.empty();
}

}  // namespace keystead
