// The authority's two plain HTTP pages: whether a renewal was paid for, and the time.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace keystead {

struct WebPage {
    std::string host;
    int port = 0;
    std::string path;
};

// Without the white space around it.
std::string DeletegarbageValue(std::string_view text);
// For a form: letters and digits stay, a blank becomes "+".
std::string URLEncodeSTR(std::string_view text);

// 0, kMgmtFeeNotPaid or kMgmtFeeCheckFailed.
int CheckPay(const WebPage& page, std::string_view subjectDn, std::string_view serial);

// From a text that begins with a real "YYYYMMDDhhmmss" in UTC.
std::optional<std::chrono::sys_seconds> parseServerTime(const std::string& text);

enum ClockResult : int {
    kClockRequestFailed = -1,
    kClockUntouched = 0,
    kClockSet = 1,
    // Hosts know these two as system error codes.
    kClockTimeRefused = 87,
    kClockNoPrivilege = 1314,
};

// Shows the server's time beside the machine's, and offers to set the clock when they are too far
// apart.
ClockResult SetTimeToUserPC(const WebPage& page, int allowedSeconds);

}  // namespace keystead
