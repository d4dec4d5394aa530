/*
 * Looks settings up in an ordered list of INI files, where an earlier file overrides a later one.
 * The typed getters go through find(), so that this order holds for text, numbers, paths and lists
 * alike.
 */
#include "platform/settings.h"

#include <charconv>
#include <sstream>

#include "platform/code_page.h"
#include "platform/paths.h"

namespace platform {
namespace {

constexpr const char* kFileName = "zevra.conf";

}  // namespace

Settings Settings::forMachine() {
    Settings settings;
    settings.files_.push_back(IniFile::load(systemFolder() / kFileName));
    return settings;
}

Settings Settings::forUser() {
    Settings settings = forMachine();
    // At the front, because find() stops at the first file with a value; appended, the user's file
    // could only fill gaps in the machine's.
    settings.files_.insert(settings.files_.begin(), IniFile::load(dataFolder() / kFileName));
    return settings;
}

std::optional<std::string> Settings::find(std::string_view section, std::string_view key) const {
    for (const IniFile& file : files_) {
        if (auto value = file.value(section, key)) {
            return value;
        }
    }
    return std::nullopt;
}

std::string Settings::text(std::string_view section, std::string_view key,
                           std::string_view fallback) const {
    return find(section, key).value_or(std::string(fallback));
}

int64_t Settings::number(std::string_view section, std::string_view key, int64_t fallback) const {
    const std::string digits = text(section, key);
    int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The number must fill the whole text: "12x" stops at the x, an empty text has no digits, and
    // a value beyond int64_t is an error, so each gives the fallback.
    return error == std::errc() && *end == '\0' ? value : fallback;
}

Path Settings::path(std::string_view section, std::string_view key, const Path& fallback) const {
    const auto value = find(section, key);
    return value ? nativePath(*value) : fallback;
}

std::vector<std::string> Settings::list(std::string_view section, std::string_view key) const {
    std::vector<std::string> items;
    std::istringstream joined(text(section, key));
    for (std::string item; std::getline(joined, item, ';');) {
        // Tested after trimming, so that "a; ;b" gives two items.
        if (!trimmed(item).empty()) {
            items.emplace_back(trimmed(item));
        }
    }
    return items;
}

}  // namespace platform
