#include "platform/registry.h"

#include <algorithm>
#include <charconv>
#include <functional>

#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/paths.h"

namespace platform {
namespace {

using Sections = std::vector<IniFile::Section>;

constexpr const char* kFileName = "registry.ini";

std::string_view storedName(std::string_view name) {
    return name.empty() ? "@" : name;
}

bool liesAtOrBelow(const IniFile::Section& section, std::string_view key) {
    return toLower(section.name + '\\').starts_with(toLower(key) + '\\');
}

IniFile::Section& findOrAdd(Sections& sections, std::string_view key) {
    const auto found = std::ranges::find_if(
        sections, [&](const auto& section) { return equalsIgnoringCase(section.name, key); });
    return found != sections.end() ? *found
                                   : sections.emplace_back(IniFile::Section{std::string(key)});
}

bool fitsOneLine(std::string_view text) {
    return text.find_first_of("\r\n") == std::string_view::npos;
}

bool change(const Path& file, const std::function<void(Sections&)>& edit) {
    if (createFolders(file.parent_path())) {
        return false;
    }
    const Descriptor lock = lockFolder(file.parent_path());
    Sections sections = IniFile::load(file).sections();
    edit(sections);

    std::string text;
    for (const auto& section : sections) {
        text += '[' + section.name + "]\n";
        for (const auto& entry : section.entries) {
            text += entry.key + "=\"" + entry.value + "\"\n";
        }
    }
    return !writeFile(file, asBytes(toUtf8Unescaping(text)));
}

}  // namespace

Registry Registry::forUser() {
    return Registry(dataFolder() / kFileName);
}

Registry Registry::forMachine() {
    return Registry(systemFolder() / kFileName);
}

bool Registry::hasKey(std::string_view key) const {
    return std::ranges::any_of(IniFile::load(file_).sections(),
                               [&](const auto& section) { return liesAtOrBelow(section, key); });
}

std::optional<std::string> Registry::text(std::string_view key, std::string_view name) const {
    return IniFile::load(file_).value(key, storedName(name));
}

std::optional<uint32_t> Registry::number(std::string_view key, std::string_view name) const {
    const std::string digits = text(key, name).value_or("");
    const bool isHex = digits.starts_with("0x");
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(
        digits.data() + (isHex ? 2 : 0), digits.data() + digits.size(), value, isHex ? 16 : 10);
    return error == std::errc() && *end == '\0' ? std::optional(value) : std::nullopt;
}

bool Registry::createKey(std::string_view key) const {
    return fitsOneLine(key) && change(file_, [&](Sections& all) { findOrAdd(all, key); });
}

bool Registry::setText(std::string_view key, std::string_view name, std::string_view value) const {
    if (!fitsOneLine(key) || !fitsOneLine(name) || !fitsOneLine(value)) {
        return false;
    }
    return change(file_, [&](Sections& all) {
        auto& entries = findOrAdd(all, key).entries;
        std::erase_if(entries, [&](const auto& entry) {
            return equalsIgnoringCase(entry.key, storedName(name));
        });
        entries.push_back({.key = std::string(storedName(name)), .value = std::string(value)});
    });
}

bool Registry::removeKey(std::string_view key) const {
    return !hasKey(key) || change(file_, [&](Sections& all) {
        std::erase_if(all, [&](const auto& section) { return liesAtOrBelow(section, key); });
    });
}

}  // namespace platform
