#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/folders.h"

namespace controls {

/// "setup.conf", of which the server has one copy and the installation another. A file that cannot
/// be read is like one without any key.
struct SetupConfiguration {
    static SetupConfiguration load(const platform::Path& file);

    /// Whether `installDir` names a folder below the programs' folder.
    bool hasUsableInstallDir() const;

    /// Compares like the version that it stands for.
    std::array<int64_t, 4> versionNumbers() const;

    std::string installDir;
    std::string serverAddress;
    std::string setupFilePath;
    std::string version;
};

}  // namespace controls
