// The agent's log file. Records may be made on any thread, and a log that cannot be written loses
// them silently. Mask a secret with Util::String::Mask before it comes here.
#pragma once

#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/folders.h"

enum class LogLevel { Error = 1, Info = 2, Debug = 3 };

/// One line, written when the record ends: `LogRecord(LogLevel::Info, "Class::method") << text;`
class LogRecord {
public:
    LogRecord(LogLevel level, std::string_view function);
    ~LogRecord();
    LogRecord(const LogRecord&) = delete;
    LogRecord& operator=(const LogRecord&) = delete;

    /// Whether the record will be written. Ask before building a costly text.
    explicit operator bool() const { return text_.has_value(); }

    template <typename Value>
    LogRecord& operator<<(const Value& value) {
        if (text_) {
            *text_ << value;
        }
        return *this;
    }

private:
    LogLevel level_;
    std::string function_;
    std::optional<std::ostringstream> text_;
};

namespace Util::Log {

/// The user's "logLevel" as it is now; -1 when there is none.
int GetLogLevel();
/// UTC, as "2015-03-07 09:05:02 041".
std::string GetTimestamp();
platform::Path GetLogFilePath();
void AppendToFile(std::string_view line);

}  // namespace Util::Log
