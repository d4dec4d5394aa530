// The version of a program or library, kept in an ELF note so that it can be read without running
// the file. The build stamps a target with zevra_file_version().
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace platform {

/// Major, minor, build and revision.
using FileVersion = std::array<std::uint16_t, 4>;

/// The note as it lies in the file.
struct VersionNote {
    std::uint32_t ownerSize = 6;
    std::uint32_t versionSize = sizeof(FileVersion);
    std::uint32_t type = 1;
    std::array<char, 8> owner{"ZEVRA"};
    FileVersion version{};
};

/// Nothing when the file is unreadable, is no 64-bit ELF file or carries no version.
std::optional<FileVersion> readFileVersion(const std::filesystem::path& file);

}  // namespace platform
