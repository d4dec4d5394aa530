#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/folders.h"

// Mounted disks under the drive letters by which pages and stored settings name them.
namespace platform {

enum class DriveKind { Fixed, Removable, Optical, Network, Ram };

struct Drive {
    char letter;
    Path mountPoint;
    DriveKind kind;

    /// "E:\"
    std::string root() const { return {letter, ':', '\\'}; }
};

/// The root file system, which holds the programs.
constexpr char kSystemDrive = 'C';

/// The system drive, then the other disks from "E" on. A disk keeps its letter while the process
/// lives, so that pulling one stick never sends a key to another. With ZEVRA_HOME set the real
/// disks are hidden, and each folder $ZEVRA_HOME/media/<capital letter> is a removable drive.
std::vector<Drive> listDrives();

/// The disks that a user would call drives, not yet lettered, from the text of
/// /proc/self/mountinfo and the folder /sys.
std::vector<Drive> parseMounts(std::string_view mountInfo, const Path& sysfs);

}  // namespace platform
