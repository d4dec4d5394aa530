// Starts the toolkit when the library is loaded, and stops it when the library is unloaded.
#include <cstdio>
#include <exception>

#include "pkitoolkit/src/log/log_wrapper.h"
#include "pkitoolkit/src/toolkit_main.h"
#include "platform/code_page.h"

namespace {

struct LibraryLifetime {
    LibraryLifetime() noexcept {
        try {
            PKIToolKitMain::Initialize(false, static_cast<int>(pkitoolkit::LogLevel::Warn), "",
                                       LogWrapper::kDefaultMaxFileSize,
                                       LogWrapper::kDefaultBackupCount);
        } catch (const std::exception& failure) {
            // A library cannot refuse to be loaded. The module's gate stays shut instead, and the
            // factories stay empty.
            std::fprintf(stderr, "%s\n", platform::toUtf8(failure.what()).c_str());
        }
    }
    LibraryLifetime(const LibraryLifetime&) = delete;
    LibraryLifetime& operator=(const LibraryLifetime&) = delete;
    ~LibraryLifetime() { PKIToolKitMain::Finalize(); }
};

const LibraryLifetime kLifetime;

}  // namespace
