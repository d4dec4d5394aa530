#include "agent/core/log.h"

#include <sys/inotify.h>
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

namespace {

int levelOfRegistry() {
    const auto level = platform::Registry::forUser().number(R"(Software\ZEVRA\TALVE)", "logLevel");
    return level ? static_cast<int>(*level) : -1;
}

// Where the folder cannot be watched: the file is parsed again only when it is another file, or
// its size or times differ from the last reading. A file changed less than two seconds before it
// was read is read again at each call until it is older: a file system's clock may not tick
// between two writes.
int levelByStatus(const platform::Path& file) {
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
    static Reading last;
    constexpr time_t kSettledAfter = 2;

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
    if (same(last)) {
        return last.level;
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    last = {file,
            present,
            status.st_dev,
            status.st_ino,
            status.st_size,
            status.st_mtim,
            status.st_ctim,
            !present || (now.tv_sec - kSettledAfter > status.st_mtim.tv_sec &&
                         now.tv_sec - kSettledAfter > status.st_ctim.tv_sec),
            levelOfRegistry()};
    return last.level;
}

// The level as last read from the registry file, read again only after the kernel has told of a
// change in its folder: a call costs one read of the queue instead of a look-up of the path. The
// kernel queues the event before the change returns, so a change is seen by the next call.
class WatchedLevel {
public:
    WatchedLevel() : queue_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    WatchedLevel(const WatchedLevel&) = delete;
    WatchedLevel& operator=(const WatchedLevel&) = delete;
    ~WatchedLevel() {
        if (queue_ >= 0) {
            close(queue_);
        }
    }

    /// The level, or nothing where the folder cannot be watched.
    std::optional<int> level(const platform::Path& folder) {
        if (!watching(folder)) {
            return std::nullopt;
        }
        drainEvents();
        if (!known_ && watch_ >= 0) {
            level_ = levelOfRegistry();
            known_ = true;
        }
        return known_ ? std::optional(level_) : std::nullopt;
    }

private:
    bool watching(const platform::Path& folder) {
        if (queue_ < 0) {
            return false;
        }
        if (watch_ >= 0 && folder.native() == folder_.native()) {
            return true;
        }
        if (watch_ >= 0) {
            inotify_rm_watch(queue_, watch_);
        }
        known_ = false;
        constexpr uint32_t kChanges = IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE |
                                      IN_DELETE_SELF | IN_MODIFY | IN_MOVE_SELF | IN_MOVED_FROM |
                                      IN_MOVED_TO | IN_ONLYDIR;
        watch_ = inotify_add_watch(queue_, folder.c_str(), kChanges);
        folder_ = watch_ >= 0 ? folder : platform::Path();
        return watch_ >= 0;
    }

    // An event of the file, of the folder itself or of a lost queue makes the level unknown; one
    // that ends the watch ends it here too.
    void drainEvents() {
        constexpr uint32_t kEnds = IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_Q_OVERFLOW;
        alignas(inotify_event) char events[4096];
        for (ssize_t size; (size = ::read(queue_, events, sizeof events)) > 0;) {
            for (ssize_t at = 0; at < size;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                const bool ends = (event->mask & kEnds) != 0;
                if (ends || (event->len > 0 && std::string_view(event->name) == "registry.ini")) {
                    known_ = false;
                }
                if (ends && event->wd == watch_) {
                    inotify_rm_watch(queue_, watch_);
                    watch_ = -1;
                    folder_.clear();
                }
            }
        }
    }

    int queue_;
    int watch_ = -1;
    platform::Path folder_;
    bool known_ = false;
    int level_ = -1;
};

}  // namespace

int GetLogLevel() {
    static std::mutex lock;
    static WatchedLevel watched;

    // Joined once for each data folder.
    thread_local platform::Path folder;
    thread_local platform::Path file;
    if (const platform::Path& current = platform::currentDataFolder();
        current.native() != folder.native() || file.empty()) {
        file = current / "registry.ini";
        folder = current;
    }
    const std::scoped_lock held(lock);
    if (const auto level = watched.level(folder)) {
        return *level;
    }
    return levelByStatus(file);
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
