/*
 * Asks two web pages of the authority over HTTP and acts on their short text answers. CheckPay
 * posts a certificate's subject and serial and reads a one-letter verdict. SetTimeToUserPC
 * compares the server's time with the machine's, and after the user's consent asks the page again
 * before setChock changes the clock. Both trim an answer before judging it, and both put their
 * dialogs, log lines and results in terms that the caller can tell apart by code.
 */
#include "keystead/manager/web_pages.h"

#include <ctime>

#include "keystead/cltk/net/http_client.h"
#include "keystead/manager/operation.h"
#include "keystead/support/user_interface.h"
#include "platform/clock.h"
#include "platform/code_page.h"
#include "platform/format.h"

namespace keystead {
namespace {

using namespace std::chrono;

constexpr hours kKoreanOffset{9};
// How far a second reading of the server may stray from the first one moved on by the time that
// passed, for rounding to whole seconds and the two exchanges' own delays.
constexpr seconds kReadingSlack{60};

bool isDigit(char character) {
    return character >= '0' && character <= '9';
}

bool isLetter(char character) {
    return (character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z');
}

// A failed exchange and an answer that is not a time both give no value.
std::optional<sys_seconds> requestTime(const WebPage& page) {
    CHttpClient client;
    if (client.SendRequest(page.host, page.port, page.path) != CHttpClient::kSuccess) {
        return std::nullopt;
    }
    return parseServerTime(DeletegarbageValue(client.body()));
}

std::string calendarText(const tm& time) {
    // The tm fields count years from 1900 and months from 0: 124 and 0 show as 2024-1.
    return platform::printfFormat("%d-%d-%d %d:%d:%d", time.tm_year + 1900, time.tm_mon + 1,
                                  time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec);
}

std::string bothTimesText(sys_seconds server, sys_seconds machine) {
    // Moved by nine hours and then split as UTC, which shows Korean time whatever the machine's
    // zone: 15:30 UTC becomes 0:30 of the next day.
    const time_t inKorea = (server + kKoreanOffset).time_since_epoch().count();
    const time_t now = machine.time_since_epoch().count();
    tm serverFields{};
    tm localFields{};
    gmtime_r(&inKorea, &serverFields);
    // localtime_r need not read the zone setting itself, so it is loaded first.
    tzset();
    localtime_r(&now, &localFields);
    const bool isKorean = seconds(localFields.tm_gmtoff) == kKoreanOffset;
    return platform::printfFormat(
        "서 버 시 간 : %s\n사용자시간 : %s %s\n\n"_ko, calendarText(serverFields),
        calendarText(localFields),
        isKorean ? " (대한민국표준시입니다.)"_ko : " (대한민국표준시가 아닙니다.)"_ko);
}

// Without its whole days.
std::string spanText(seconds span) {
    // 93784 seconds are 1 day and 7384 seconds, and give "02:03:04"; the question to the user
    // prints the days separately.
    const hh_mm_ss time(span % days(1));
    return platform::printfFormat("%02d:%02d:%02d", static_cast<int>(time.hours().count()),
                                  static_cast<int>(time.minutes().count()),
                                  static_cast<int>(time.seconds().count()));
}

ClockResult setClock(sys_seconds time) {
    // Checked before the conversion to the clock's own time type, which could overflow; times
    // before 1970 are refused as well.
    if (time > floor<seconds>(platform::Clock::Time::max()) || time < sys_seconds()) {
        return kClockTimeRefused;
    }
    if (const std::error_code error = platform::clock().set(time)) {
        return error == std::errc::operation_not_permitted ? kClockNoPrivilege : kClockTimeRefused;
    }
    userInterface().inform("확인"_ko, "사용자의 PC 시간이 설정되었습니다."_ko);
    return kClockSet;
}

}  // namespace

std::optional<sys_seconds> parseServerTime(const std::string& text) {
    constexpr size_t kDigits = 14;
    // Text after the 14 digits is ignored. The digit check also keeps stoi below from throwing,
    // and with at most four digits a field cannot overflow.
    if (text.size() < kDigits || !std::all_of(text.begin(), text.begin() + kDigits, isDigit)) {
        return std::nullopt;
    }
    const auto field = [&](size_t start, size_t size) {
        return std::stoi(text.substr(start, size));
    };
    const year_month_day date = year(field(0, 4)) / field(4, 2) / field(6, 2);
    const hours hour(field(8, 2));
    const minutes minute(field(10, 2));
    const seconds second(field(12, 2));
    // Digits alone do not make a time: "20230229000000" fails as a date and "20240229235960" for
    // its second 60. The date must be valid before sys_days converts it.
    if (!date.ok() || hour >= days(1) || minute >= hours(1) || second >= minutes(1)) {
        return std::nullopt;
    }
    return sys_days(date) + hour + minute + second;
}

std::string DeletegarbageValue(std::string_view text) {
    const LoggedStep logged("DeletegarbageValue");
    return std::string(platform::trimmed(text));
}

std::string URLEncodeSTR(std::string_view text) {
    const LoggedStep logged("URLEncodeSTR");
    std::string encoded;
    for (const char character : text) {
        if (isDigit(character) || isLetter(character)) {
            encoded += character;
        } else if (character == ' ') {
            encoded += '+';
        } else {
            // Base64 text needs this, since a bare "+" in a form reads as a blank: "+" becomes
            // "%2B" and "=" becomes "%3D". The cast keeps a byte above 127 at two digits, where a
            // negative char would print more.
            encoded += platform::printfFormat("%%%02X", static_cast<uint8_t>(character));
        }
    }
    return encoded;
}

int CheckPay(const WebPage& page, std::string_view subjectDn, std::string_view serial) {
    WriteClientLog("CheckPay Start");
    const std::string form =
        "DNData=" + URLEncodeSTR(platform::toBase64(platform::asBytes(subjectDn))) +
        "&Serial=" + URLEncodeSTR(serial);
    CHttpClient client;
    if (client.SendRequest(page.host, page.port, page.path, CHttpClient::kNone, form,
                           "Content-Type: application/x-www-form-urlencoded") !=
        CHttpClient::kSuccess) {
        return kMgmtFeeCheckFailed;
    }
    // Logged before trimming and between colons, so that white space around the answer shows.
    WriteClientLog("returnData:" + client.body() + ":");
    const std::string answer = DeletegarbageValue(client.body());
    WriteClientLog("DelGarValue:" + answer + ":");
    // Nothing but a lone "T" counts as paid; an empty answer or "t" does not.
    if (answer != "T") {
        WriteClientLog("CheckPay Err End");
        return kMgmtFeeNotPaid;
    }
    return kMgmtOk;
}

ClockResult SetTimeToUserPC(const WebPage& page, int allowedSeconds) {
    WriteClientLog("SetTimeToUserPC Start");
    const auto server = requestTime(page);
    if (!server) {
        return kClockRequestFailed;
    }
    // The monotonic clock measures the user's reading time even if the wall clock is changed
    // meanwhile.
    const auto readAt = platform::clock().monotonic();
    const auto machine = floor<seconds>(platform::clock().now());
    // Without a sign, so a machine that is ahead is treated like one that is behind; a difference
    // equal to the limit is still within it.
    const seconds difference = abs(*server - machine);
    const std::string times = bothTimesText(*server, machine);

    ClockResult result = kClockUntouched;
    if (difference <= seconds(allowedSeconds)) {
        userInterface().inform(
            "확인"_ko, platform::printfFormat("%s두 시스템의 (GMT)시간차가 [%s] 이내입니다."_ko,
                                              times, spanText(difference)));
    } else {
        const std::string question = platform::printfFormat(
            "%s사용자 현재 PC시간이 서버의 시간과 [%d일 %s] 만큼 차이가 납니다.\n"
            "서버의 시간으로 설정하시겠습니까?"_ko,
            times, static_cast<int>(floor<days>(difference).count()), spanText(difference));
        if (!userInterface().ask("주의"_ko, question)) {
            return kClockUntouched;
        }
        // The first answer has aged while the user was reading. The second one must still be the
        // time that the user agreed to, or a server could show one time and set another.
        const auto fresh = requestTime(page);
        // If the server said 12:00:00 and 90 seconds passed, 12:01:30 is expected, and a second
        // answer from 12:00:30 to 12:02:30 is accepted.
        const auto expected = *server + floor<seconds>(platform::clock().monotonic() - readAt);
        if (!fresh || abs(*fresh - expected) > kReadingSlack) {
            return kClockRequestFailed;
        }
        result = setClock(*fresh);
    }
    WriteClientLog("SetTimeToUserPC End");
    return result;
}

}  // namespace keystead
