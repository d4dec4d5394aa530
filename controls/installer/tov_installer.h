#pragma once

#include "controls/frame/dispatch.h"

namespace controls {

/// The installer control, which keeps the suite current. Its methods block until they are done, and
/// one object serves one thread at a time.
class ITovInstaller : public IDispatch {
public:
    static constexpr const char* kId = "{111BE4E4-7F50-4E0E-8D4A-886C139F42ED}";

    enum CheckResult : int32_t {
        kArgumentTooLong = -1,
        kNoConfiguration = 0,
        kDownloaded = 1,
        kUpToDate = 2,
        kNotDownloaded = 3,
    };

    enum SetupResult : int16_t { kSetupRan = 0, kNotStarted = -1, kBadSignature = -2 };

    /// The major version in the machine's registry, or 0.
    virtual HResult IEVersionCheck(int16_t* rv) = 0;

    /// Fetches "setup.conf" from a web server, and the setup program that it names when that is
    /// newer than the installation. `*rv` is a CheckResult.
    virtual HResult VerCheckAndDownload(const char* ServerAddr, const char* ConfigFilePath,
                                        int32_t* rv) = 0;

    /// Checks the downloaded program's signature and runs it. `*rv` is a SetupResult.
    virtual HResult RunSetup(int16_t* rv) = 0;

    /// RunSetup(), after which the fetched "setup.conf" becomes the installed one.
    virtual HResult RunSetup2(int16_t* rv) = 0;

protected:
    ~ITovInstaller() = default;
};

}  // namespace controls
