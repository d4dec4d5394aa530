#include "agent/core/log.h"

#include <unistd.h>

#include <ctime>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/registry.h"

namespace {

char letterOf(LogLevel level) {
    switch (level) {
        case LogLevel::Error:
            return 'E';
        case LogLevel::Info:
            return 'I';
        case LogLevel::Debug:
            return 'D';
    }
    return ' ';
}

}  // namespace

LogRecord::LogRecord(LogLevel level, std::string_view function) : level_(level) {
    if (static_cast<int>(level) <= Util::Log::GetLogLevel()) {
        function_ = function.substr(function.rfind(':') + 1);
        text_.emplace();
    }
}

LogRecord::~LogRecord() {
    if (!text_) {
        return;
    }
    try {
        const std::string text = std::move(*text_).str();
        const std::string prefix =
            platform::printfFormat("[%c][%s][%d][%d][%s] ", letterOf(level_),
                                   Util::Log::GetTimestamp(), getpid(), gettid(), function_);
        Util::Log::AppendToFile(prefix + (text.empty() ? "\r\n" : text) + "\r\n");
    } catch (const std::exception&) {
        // Losing a line is better than ending the agent.
    }
}

namespace Util::Log {

int GetLogLevel() {
    const auto level = platform::Registry::forUser().number(R"(Software\ZEVRA\TALVE)", "logLevel");
    return level ? static_cast<int>(*level) : -1;
}

std::string GetTimestamp() {
    using namespace std::chrono;
    const auto now = platform::clock().now();
    const std::time_t whole = system_clock::to_time_t(now);
    const auto rest = duration_cast<milliseconds>(now - floor<seconds>(now));
    std::tm utc{};
    gmtime_r(&whole, &utc);
    return platform::printfFormat("%d-%02d-%02d %02d:%02d:%02d %03d", utc.tm_year + 1900,
                                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                                  static_cast<int>(rest.count()));
}

platform::Path GetLogFilePath() {
    return platform::dataFolder() / "ZEVRA" / "TALVE" / "jxqx_log.txt";
}

void AppendToFile(std::string_view line) {
    platform::appendToLog(GetLogFilePath(), line);
}

}  // namespace Util::Log
