/*
 * Validates a certificate's key usage and converts the API's time texts to seconds, throwing
 * ApiError with a code for what failed.
 */
#include "keystead/cltk/checks.h"

#include <charconv>
#include <climits>
#include <ctime>

#include "keystead/cltk/api_call.h"

namespace keystead::cltk {

kit::Certificate checkKeyUsage(KeyUse use, ByteView certificate) {
    auto decoded = plainStep(kErrBadCertificate, [&] { return kit::Certificate(certificate); });
    const bool signing = use == KeyUse::Signing;
    const uint8_t bits =
        signing ? kit::kDigitalSignature : kit::kKeyEncipherment | kit::kKeyAgreement;
    // An unreadable key usage counts as a bad certificate; the two "not for" codes mean that it
    // was read and forbids the use.
    ensure(kitStep(kErrBadCertificate, [&] { return decoded.allowsUsage(bits); }),
           signing ? kErrNotForSigning : kErrNotForEncryption);
    return decoded;
}

int64_t parseTimeText(std::string_view text) {
    constexpr size_t kDigits = 14;
    constexpr int64_t kEarliest = 50;
    const bool digits = text.substr(0, kDigits).find_first_not_of("0123456789") == text.npos;
    if (!digits || (text.size() != kDigits && text.size() != kDigits + 1)) {
        throw ApiError(kErrBadTime,
                       "시간은 YYYYMMDDhhmmss 또는 YYYYMMDDhhmmssZ형식으로 설정해야 합니다."_ko);
    }
    // Consumes the text from the front, so after six calls only the optional suffix is left.
    const auto take = [&text](size_t length) {
        int number = 0;
        std::from_chars(text.data(), text.data() + length, number);
        text.remove_prefix(length);
        return number;
    };
    std::tm fields{};
    fields.tm_year = take(4) - 1900;
    fields.tm_mon = take(2) - 1;
    fields.tm_mday = take(2);
    fields.tm_hour = take(2);
    fields.tm_min = take(2);
    fields.tm_sec = take(2);
    // Lets mktime decide whether daylight saving applies.
    fields.tm_isdst = -1;
    const int64_t seconds = text == "Z" || text == "z" ? timegm(&fields) : std::mktime(&fields);
    // "20380119031407Z" gives exactly INT_MAX and passes; one second later fails. The lower bound
    // also catches the -1 with which mktime and timegm report failure.
    if (seconds < kEarliest || seconds > INT_MAX) {
        throw ApiError(
            kErrBadTime,
            "1970년 이전 시간이나 2038년 1월 19일 03:14:07이후 시간은 지원하지 않습니다."_ko);
    }
    return seconds;
}

}  // namespace keystead::cltk
