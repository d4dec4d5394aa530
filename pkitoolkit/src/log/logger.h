// A named log of the toolkit, and the one way in which a failure is logged and thrown. Each source
// file holds its own: `constinit const Logger kLog{"FileUtil"};`. Texts are CP949. Writing a record
// never fails, and costs one comparison while its level is off.
#pragma once

#include <atomic>
#include <source_location>
#include <string>
#include <string_view>

#include "pkitoolkit/src/export.h"

namespace log4cplus {
class Logger;
}

namespace pkitoolkit {

enum class LogLevel {
    Trace = 0,
    Debug = 10000,
    Info = 20000,
    Warn = 30000,
    Error = 40000,
    Fatal = 50000,
};

using Site = std::source_location;

// An error code together with the place that names it, which the record of a failure shows.
struct CodeAt {
    constexpr CodeAt(int value, Site where = Site::current()) : code(value), site(where) {}

    int code;
    Site site;
};

class PKI_API Logger {
public:
    // `name` must outlive the logger. The empty name is the root logger.
    constexpr explicit Logger(const char* name) : name_(name) {}

    static const Logger& root();
    // For names that are only known at run time. The result lives as long as the process.
    static const Logger& named(std::string_view name);

    bool enabled(LogLevel level) const;
    // Writes `text` as it stands.
    void write(LogLevel level, std::string_view text, Site site = Site::current()) const;
    // Writes "::", the name of the function at `site`, a blank and `text`.
    void record(LogLevel level, std::string_view text, Site site = Site::current()) const;

    void trace(std::string_view text, Site site = Site::current()) const {
        record(LogLevel::Trace, text, site);
    }
    void debug(std::string_view text, Site site = Site::current()) const {
        record(LogLevel::Debug, text, site);
    }
    void info(std::string_view text, Site site = Site::current()) const {
        record(LogLevel::Info, text, site);
    }
    void warn(std::string_view text, Site site = Site::current()) const {
        record(LogLevel::Warn, text, site);
    }
    void error(std::string_view text, Site site = Site::current()) const {
        record(LogLevel::Error, text, site);
    }
    void fatal(std::string_view text, Site site = Site::current()) const {
        record(LogLevel::Fatal, text, site);
    }

    // The warning of an operation that a class declares but does not carry out.
    void notImplemented(Site site = Site::current()) const;

    // Logs the failure and throws `Exception` with the code and the printf-style message. Text
    // from outside goes into an argument, never into `format`; "%s" also takes a std::string.
    template <class Exception, class... Args>
    [[noreturn]] void fail(CodeAt code, const std::string& format, const Args&... args) const {
        const Exception failure(code.code, format, args...);
        recordFailure(Exception::kClassName, code, failure.what());
        throw failure;
    }

private:
    const log4cplus::Logger& sink() const;
    void recordFailure(const char* className, CodeAt code, const char* message) const;

    const char* name_;
    mutable std::atomic<const log4cplus::Logger*> sink_{nullptr};
};

}  // namespace pkitoolkit
