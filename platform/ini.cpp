#include "platform/ini.h"

#include <sstream>

#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace platform {
namespace {

std::string unquoted(std::string_view value) {
    const bool quoted =
        value.size() >= 2 && value.front() == value.back() && (value[0] == '"' || value[0] == '\'');
    return std::string(quoted ? value.substr(1, value.size() - 2) : value);
}

IniFile::Entry entryOf(std::string_view line) {
    const size_t equals = line.find('=');
    const std::string_view written = line.substr(equals + 1);
    return {std::string(trimmed(line.substr(0, equals))), unquoted(trimmed(written)),
            std::string(written)};
}

}  // namespace

IniFile IniFile::load(const Path& file) {
    return parse(fromUtf8Escaping(readUtf8File(file).value_or("")));
}

IniFile IniFile::parse(std::string_view text) {
    IniFile ini;
    std::istringstream lines{std::string(text)};
    for (std::string read; std::getline(lines, read);) {
        std::string_view whole(read);
        if (whole.ends_with('\r')) {
            whole.remove_suffix(1);
        }
        const auto line = trimmed(whole);
        if (line.empty() || line.starts_with(';') || line.starts_with('#')) {
            continue;
        }
        if (line.starts_with('[')) {
            ini.sections_.push_back({std::string(trimmed(line.substr(1, line.rfind(']') - 1)))});
        } else if (ini.sections_.empty()) {
            continue;
        } else if (line.find('=') == std::string_view::npos) {
            ini.sections_.back().keysWithoutValue.emplace_back(line);
        } else {
            ini.sections_.back().entries.push_back(entryOf(whole));
        }
    }
    return ini;
}

const IniFile::Section* IniFile::section(std::string_view name) const {
    for (const Section& candidate : sections_) {
        if (equalsIgnoringCase(candidate.name, name)) {
            return &candidate;
        }
    }
    return nullptr;
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const {
    if (const Section* found = this->section(section)) {
        for (const Entry& entry : found->entries) {
            if (equalsIgnoringCase(entry.key, key)) {
                return entry.value;
            }
        }
    }
    return std::nullopt;
}

}  // namespace platform
