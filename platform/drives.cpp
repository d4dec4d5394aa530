#include "platform/drives.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <string_view>

#include "platform/files.h"

namespace platform {
namespace {

constexpr char kFirstLetter = 'E';

/// The kernel writes blanks and a few other bytes of a path as "\" and three octal digits.
Path unescapeMountPoint(const std::string& field) {
    std::string path;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            path += static_cast<char>(std::strtol(field.substr(i + 1, 3).c_str(), nullptr, 8));
            i += 3;
        } else {
            path += field[i];
        }
    }
    return path;
}

bool isRemovable(const Path& deviceLink) {
    std::error_code ignored;
    const Path device = std::filesystem::canonical(deviceLink, ignored);
    const auto flagged = [](const Path& disk) {
        return readTextFile(disk / "removable").value_or("").starts_with('1');
    };
    // Many USB disks and memory cards do not set the flag. A partition lies in its disk's folder.
    return !device.empty() && (flagged(device) || flagged(device.parent_path()) ||
                               device.native().find("/usb") != std::string::npos ||
                               readTextFile(device / "../device/type") == "SD\n");
}

/// File systems whose files lie on another machine.
bool isNetworkFileSystem(std::string_view type) {
    constexpr std::string_view kTypes[] = {"nfs",   "nfs4", "cifs",          "smb3",
                                           "smbfs", "afs",  "ceph",          "fuse.sshfs",
                                           "davfs", "9p",   "fuse.glusterfs"};
    return std::ranges::find(kTypes, type) != std::end(kTypes);
}

bool isInMediaFolder(const std::string& mountPoint) {
    return mountPoint.starts_with("/media/") || mountPoint.starts_with("/run/media/") ||
           mountPoint.starts_with("/mnt/") || mountPoint == "/mnt";
}

std::vector<Drive> relocatedDrives() {
    std::vector<Drive> drives;
    for (const Path& folder : listFolders(machinePath("/media"))) {
        const std::string name = folder.filename();
        if (name.size() == 1 && name[0] > kSystemDrive && name[0] <= 'Z') {
            drives.push_back({name[0], folder, DriveKind::Removable});
        }
    }
    return drives;
}

std::vector<Drive> mountedDrives() {
    static std::mutex mutex;
    static std::map<Path, int> letters;
    const std::lock_guard lock(mutex);

    std::vector<Drive> drives;
    const auto mountInfo = readFile("/proc/self/mountinfo").value_or(Bytes());
    for (Drive& drive : parseMounts(asText(mountInfo), "/sys")) {
        const int unused = kFirstLetter + static_cast<int>(letters.size());
        const int letter = letters.try_emplace(drive.mountPoint, unused).first->second;
        if (letter <= 'Z') {
            drive.letter = static_cast<char>(letter);
            drives.push_back(drive);
        }
    }
    std::ranges::sort(drives, {}, &Drive::letter);
    return drives;
}

}  // namespace

std::vector<Drive> parseMounts(std::string_view mountInfo, const Path& sysfs) {
    std::vector<Drive> drives;
    std::istringstream lines{std::string(mountInfo)};
    for (std::string line; std::getline(lines, line);) {
        // id, parent, device number, root, mount point, options..., "-", type, source, options
        std::istringstream words(line);
        const std::vector<std::string> fields(std::istream_iterator<std::string>{words}, {});
        const auto dash = std::ranges::find(fields, "-");
        if (dash - fields.begin() < 6 || fields.end() - dash < 3) {
            continue;
        }
        const Path mountPoint = unescapeMountPoint(fields[4]);
        if (!isInMediaFolder(mountPoint)) {
            continue;
        }
        DriveKind kind = DriveKind::Fixed;
        if (isNetworkFileSystem(dash[1])) {
            kind = DriveKind::Network;
        } else if (dash[1] == "tmpfs" || dash[1] == "ramfs") {
            kind = DriveKind::Ram;
        } else if (!dash[2].starts_with("/dev/")) {
            continue;
        } else if (dash[1] == "iso9660" || dash[2].starts_with("/dev/sr")) {
            kind = DriveKind::Optical;
        } else if (isRemovable(sysfs / "dev/block" / fields[2])) {
            kind = DriveKind::Removable;
        }
        drives.push_back({'\0', mountPoint, kind});
    }
    return drives;
}

std::vector<Drive> listDrives() {
    auto drives = relocatedRoot() ? relocatedDrives() : mountedDrives();
    drives.insert(drives.begin(), {kSystemDrive, machinePath("/"), DriveKind::Fixed});
    return drives;
}

}  // namespace platform
