#include "agent/core/log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <mutex>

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
    // The file is parsed again only when it is another file, or its size or times differ from
    // the last reading. A file changed less than two seconds before it was read is read again at
    // each call until it is older: a file system's clock may not tick between two writes.
    struct Reading {
        platform::Path file;
        bool present = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        timespec changed{};
        bool settled = false;
        int level = -1;
    };
    static std::mutex lock;
    static Reading last;
    constexpr time_t kSettledAfter = 2;

    // Joined once for each data folder.
    thread_local platform::Path folder;
    thread_local platform::Path file;
    if (platform::Path current = platform::dataFolder();
        current.native() != folder.native() || file.empty()) {
        file = current / "registry.ini";
        folder = std::move(current);
    }
    struct stat status = {};
    const bool present = ::stat(file.c_str(), &status) == 0;
    const auto same = [&](const Reading& reading) {
        const auto equal = [](const timespec& a, const timespec& b) {
            return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
        };
        return reading.settled && reading.file == file && reading.present == present &&
               (!present ||
                (reading.device == status.st_dev && reading.inode == status.st_ino &&
                 reading.size == status.st_size && equal(reading.modified, status.st_mtim) &&
                 equal(reading.changed, status.st_ctim)));
    };
    const std::scoped_lock held(lock);
    if (same(last)) {
        return last.level;
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const auto level = platform::Registry::forUser().number(R"(Software\ZEVRA\TALVE)", "logLevel");
    last = {file,
            present,
            status.st_dev,
            status.st_ino,
            status.st_size,
            status.st_mtim,
            status.st_ctim,
            !present || (now.tv_sec - kSettledAfter > status.st_mtim.tv_sec &&
                         now.tv_sec - kSettledAfter > status.st_ctim.tv_sec),
            level ? static_cast<int>(*level) : -1};
    return last.level;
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
