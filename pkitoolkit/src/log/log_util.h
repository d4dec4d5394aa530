// The base of the toolkit's classes: it holds the object's logger and writes the trace records
// "class created" and "class destroyed" for it.
#pragma once

#include <string>

#include "pkitoolkit/src/export.h"
#include "pkitoolkit/src/log/logger.h"

class PKI_API LogUtil {
public:
    // Takes the root logger.
    LogUtil();
    explicit LogUtil(const std::string& loggerName);
    // `logger` must outlive the object.
    explicit LogUtil(const pkitoolkit::Logger& logger);
    LogUtil(const LogUtil&) = default;
    LogUtil& operator=(const LogUtil&) = default;
    virtual ~LogUtil();

    void setLoggerName(const std::string& name);

protected:
    const pkitoolkit::Logger& logger() const { return *logger_; }

private:
    const pkitoolkit::Logger* logger_;
};
