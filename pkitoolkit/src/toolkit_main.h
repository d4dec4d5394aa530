// Starts and stops the toolkit, and holds its process-wide settings and its one lock. Loading the
// library starts it, so a caller only comes here to change a setting.
#pragma once

#include <string>

#include "pkitoolkit/src/export.h"
#include "pkitoolkit/src/log/log_util.h"

class PKI_API PKIToolKitMain : public LogUtil {
public:
    // Sets up the log and switches it off; then, unless that is done and not to be forced, starts
    // the cryptographic module, empties the policy map and builds the algorithm registries. An
    // empty `logFile` keeps the current one. Returns 1, or throws `PKIException` -1.
    static int Initialize(bool force, int logLevel, const std::string& logFile, int maxLogFileSize,
                          int logBackupCount);
    // Frees what `Initialize` built. The log and the settings stay. Returns 1.
    static int Finalize();

    static void setARLValidation(bool on);
    static bool isARLValidation();
    static void setAllowAnyPolcies(bool on);
    // The folder of cached revocation lists. Set it before other threads use the toolkit.
    static void setCacheDir(const char* folder);
    // Null while none is set.
    static const char* getCacheDir();
    // Hours by which local time is ahead of UTC.
    static void setUTCTimeDiff(int hours);
    static int getUTCTimeDiff();

    // Replaces the certificate policies that are allowed below one root. An entry of `policies` is
    // an identifier, written with points or blanks, and optionally a name.
    static void setInitialPolicies(const char* rootDn, const char* policies, char fieldSeparator,
                                   char entrySeparator);
    // Whether the policy is allowed below the root above that issuer. An issuer without a root in
    // the CA list is `PKIException` 2010, unless any policy is allowed.
    static bool hasInitialPolicies(const char* issuerDn, const char* policy);

    // Replaces the CA list by the bundle. A failure is a plain `PKIException` 3001.
    static void CAChainInitialize(const char* base64);
    // The same from a file: without a path, "sha2cacerts.ber" in the suite's data folder. A missing
    // file is `FileNotFoundException`, or with `url` is downloaded for the NEXT call to load (2010
    // when that fails). A file that cannot be loaded is a bare `std::exception`.
    static void CAChainInitialize(const char* path, const char* url);

    // The lock is recursive. Inside the toolkit it is taken through `ToolkitLock`.
    static void MutexLock();
    static void MutexUnLock();
    static void Sleep(long milliseconds);
};

namespace pkitoolkit {

// Holds the toolkit's lock for its lifetime, and frames the section in the log.
class PKI_API ToolkitLock {
public:
    explicit ToolkitLock(const Logger& log, Site site = Site::current());
    ToolkitLock(const ToolkitLock&) = delete;
    ToolkitLock& operator=(const ToolkitLock&) = delete;
    ~ToolkitLock();

private:
    const Logger& log_;
    Site site_;
};

}  // namespace pkitoolkit
