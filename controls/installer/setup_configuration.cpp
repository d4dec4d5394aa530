#include "controls/installer/setup_configuration.h"

#include <algorithm>
#include <cstdlib>

#include "platform/ini.h"
#include "platform/paths.h"

namespace controls {
namespace {

constexpr size_t kLongestInstallDir = 49;
constexpr size_t kLongestValue = 99;

/// An integer above this is a version without separators: 1207 is 1,2,0,7.
constexpr int64_t kLargestPlainVersion = 1000;

}  // namespace

SetupConfiguration SetupConfiguration::load(const platform::Path& file) {
    const auto ini = platform::IniFile::load(file);
    const auto read = [&](const char* key, size_t limit, const char* fallback = "") {
        return ini.value("Install_Info", key).value_or(fallback).substr(0, limit);
    };
    return {read("InstallDir", kLongestInstallDir, " "), read("ServerAddr", kLongestValue),
            read("SetupFilePath", kLongestValue), read("Version", kLongestValue)};
}

bool SetupConfiguration::hasUsableInstallDir() const {
    return !installDir.empty() && !platform::hasParentComponent(installDir);
}

std::array<int64_t, 4> SetupConfiguration::versionNumbers() const {
    std::array<int64_t, 4> numbers{};
    std::string_view rest = version;
    for (int64_t& number : numbers) {
        const auto digits = rest.substr(0, rest.find_first_not_of("0123456789"));
        number = std::strtoll(std::string(digits).c_str(), nullptr, 10);
        rest.remove_prefix(std::min(digits.size() + 1, rest.size()));
    }
    if (const int64_t packed = numbers[0]; packed > kLargestPlainVersion) {
        return {packed / 1000, packed % 1000 / 100, packed % 100 / 10, packed % 10};
    }
    return numbers;
}

}  // namespace controls
