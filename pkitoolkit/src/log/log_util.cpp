/*
 * Points each object at a logger that must outlive it, and traces construction and destruction
 * there.
 */
#include "pkitoolkit/src/log/log_util.h"

using pkitoolkit::Logger;
using pkitoolkit::LogLevel;

LogUtil::LogUtil() : logger_(&Logger::root()) {}

LogUtil::LogUtil(const std::string& loggerName) : LogUtil(Logger::named(loggerName)) {}

LogUtil::LogUtil(const Logger& logger) : logger_(&logger) {
    logger_->write(LogLevel::Trace, "class created");
}

// A copy of a named object logs this without an earlier "class created".
LogUtil::~LogUtil() {
    if (logger_ != &Logger::root()) {
        logger_->write(LogLevel::Trace, "class destroyed");
    }
}

void LogUtil::setLoggerName(const std::string& name) {
    logger_ = &Logger::named(name);
}
