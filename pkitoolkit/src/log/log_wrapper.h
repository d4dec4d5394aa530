// Configures the root logger once per process: the console, and a rolling file in the folder "log"
// below the working folder. A file that cannot be opened only loses the records.
#pragma once

#include <string>

#include "pkitoolkit/src/export.h"

class PKI_API LogWrapper {
public:
    static constexpr int kDefaultMaxFileSize = 512000;
    static constexpr int kDefaultBackupCount = 5;

    static LogWrapper* instance();

    LogWrapper(const LogWrapper&) = delete;
    LogWrapper& operator=(const LogWrapper&) = delete;
    virtual ~LogWrapper();

    void setLogLevel(int level);
    // Replaces the file appender. An empty `fileName` keeps the current file.
    void setRollingFile(const std::string& fileName, int maxFileSize, int backupCount);
    bool hasAppender(const std::string& name) const;
    void removeAppender(const std::string& name);
    // Switches every logger off, whatever its level.
    void disableAll();

private:
    LogWrapper();
    void addFileAppender(int maxFileSize, int backupCount);

    std::string fileName_;
};
