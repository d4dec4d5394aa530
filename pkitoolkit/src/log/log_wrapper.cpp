/*
 * Attaches a console appender and a rolling file appender to the log4cplus root logger, from which
 * named loggers inherit them. The first call of `instance` runs the constructor, which chooses the
 * file name, prepares its path, adds the appenders and then sets the level. Later calls change
 * that same root logger; the object itself keeps just the file name, for a `setRollingFile` that
 * gets none.
 */
#include "pkitoolkit/src/log/log_wrapper.h"

#include <log4cplus/consoleappender.h>
#include <log4cplus/fileappender.h>
#include <log4cplus/hierarchy.h>
#include <log4cplus/layout.h>
#include <log4cplus/logger.h>

#include <exception>
#include <memory>

#include "pkitoolkit/src/log/logger.h"
#include "pkitoolkit/src/util/byte_array.h"
#include "pkitoolkit/src/util/file_util.h"
#include "pkitoolkit/src/util/util.h"
#include "platform/paths.h"

using pkitoolkit::Logger;
using pkitoolkit::LogLevel;

namespace {

constinit const Logger kLog{"Logger Facility"};

constexpr char kConsoleAppender[] = "CONSOLE_APPNDER";
constexpr char kFileAppender[] = "RFILE_APPNDER";
// %F and %L print the position that `Logger::write` passes on, so they show the place that logged.
constexpr char kPattern[] = "\n %D{%Y-%m-%d %H:%M:%S} %-5p %F:%-5L [%t, %c] %m%n";

void addToRoot(const log4cplus::SharedAppenderPtr& appender, const char* name) {
    appender->setName(name);
    appender->setLayout(std::make_unique<log4cplus::PatternLayout>(kPattern));
    log4cplus::Logger::getRoot().addAppender(appender);
}

std::string fileNameOfThisStart() {
    ByteArray now;
    Util::getThisGeneralTime(&now);
    return "log/LogFile_" + std::string(now.text()) + ".log";
}

}  // namespace

LogWrapper* LogWrapper::instance() {
    // The static runs the constructor once even when threads race here, and the pointer is not
    // deleted at exit as a static object would be.
    static auto* const wrapper = new LogWrapper;
    return wrapper;
}

LogWrapper::LogWrapper() {
    try {
        fileName_ = fileNameOfThisStart();
        FileUtil::makepath(fileName_.c_str(), true);
        // An appender that is already attached under this name is kept; a second one would print
        // each record twice.
        if (!hasAppender(kConsoleAppender)) {
            addToRoot(log4cplus::SharedAppenderPtr(new log4cplus::ConsoleAppender),
                      kConsoleAppender);
        }
        if (!hasAppender(kFileAppender)) {
            addFileAppender(kDefaultMaxFileSize, kDefaultBackupCount);
        }
        // Trace is 0 and lies below Debug at 10000, so "class created" records stay off until
        // `setLogLevel` lowers the threshold.
        setLogLevel(static_cast<int>(LogLevel::Debug));
        kLog.write(LogLevel::Info, "Logger Facility Logger initialized\n");
    } catch (const std::exception&) {
        // An exception that left the constructor would reach the caller of `instance`, and the
        // next call would construct again.
        Logger::root().write(LogLevel::Fatal, "Fail to Create LogWrapper class");
    }
}

LogWrapper::~LogWrapper() {
    kLog.write(LogLevel::Info, "Logger Facility Logger Finalized\n");
}

void LogWrapper::setLogLevel(int level) {
    log4cplus::Logger::getRoot().setLogLevel(level);
}

void LogWrapper::setRollingFile(const std::string& fileName, int maxFileSize, int backupCount) {
    if (!fileName.empty()) {
        fileName_ = fileName;
    }
    // The old appender goes first, because log4cplus would keep two of the same name and write to
    // both.
    removeAppender(kFileAppender);
    addFileAppender(maxFileSize, backupCount);
}

bool LogWrapper::hasAppender(const std::string& name) const {
    return log4cplus::Logger::getRoot().getAppender(name).get() != nullptr;
}

void LogWrapper::removeAppender(const std::string& name) {
    if (hasAppender(name)) {
        kLog.write(LogLevel::Debug, "Removed Appender Name=" + name);
        log4cplus::Logger::getRoot().removeAppender(name);
    }
}

void LogWrapper::disableAll() {
    // A later `setLogLevel` does not undo this, since the hierarchy's switch is checked before a
    // logger's level.
    log4cplus::Logger::getRoot().getHierarchy().disableAll();
}

void LogWrapper::addFileAppender(int maxFileSize, int backupCount) {
    addToRoot(log4cplus::SharedAppenderPtr(new log4cplus::RollingFileAppender(
                  platform::nativePath(fileName_).string(), maxFileSize, backupCount)),
              kFileAppender);
}
