/*
 * Reads the list of token drivers and pairs each listed name with its section. The text is brought
 * to CP949 and parsed as an INI file, the "Driver" value is split into names, and each name's
 * section is copied into its ListedTokenDriver. The methods of that type then look keys up in the
 * copy, so that they do not depend on the parsed file.
 */
#include "platform/token_driver_list.h"

#include <algorithm>

#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace platform {
namespace {

constexpr size_t kLongestNameList = 2047;

// The first entry of the name counts. The pointer leads into `section` and is good only as long as
// that is.
const IniFile::Entry* entryOf(const IniFile::Section& section, std::string_view key) {
    const auto found = std::ranges::find_if(section.entries, [&](const IniFile::Entry& entry) {
        return equalsIgnoringCase(entry.key, key);
    });
    return found != section.entries.end() ? &*found : nullptr;
}

const IniFile::Entry* entryOf(const std::optional<IniFile::Section>& section, DriverValue key) {
    // The enumerator is the index into kDriverKeys, so the two must keep the same order.
    return section ? entryOf(*section, kDriverKeys.at(static_cast<size_t>(key))) : nullptr;
}

// True for "Info=" and for a line with "Info" alone, but not for a key that is missing altogether.
bool lacksValue(const IniFile::Section& section, std::string_view key) {
    const IniFile::Entry* entry = entryOf(section, key);
    return (entry && entry->value.empty()) ||
           std::ranges::any_of(section.keysWithoutValue, [&](std::string_view line) {
               return equalsIgnoringCase(line, key);
           });
}

std::vector<std::string> namesIn(std::string_view list) {
    std::vector<std::string> names;
    for (size_t start = list.find_first_not_of(' '); start != std::string_view::npos;) {
        // After the last name find() gives npos, which min() turns into the list's end; the next
        // search then finds nothing and the loop stops.
        const size_t end = std::min(list.find(' ', start), list.size());
        names.emplace_back(list.substr(start, end - start));
        start = list.find_first_not_of(' ', end);
    }
    return names;
}

}  // namespace

std::optional<std::string> ListedTokenDriver::value(DriverValue key) const {
    const IniFile::Entry* entry = entryOf(section, key);
    return entry ? std::optional(entry->value) : std::nullopt;
}

std::optional<std::string> ListedTokenDriver::written(DriverValue key) const {
    const IniFile::Entry* entry = entryOf(section, key);
    return entry ? std::optional(entry->written) : std::nullopt;
}

bool ListedTokenDriver::hasKeyWithoutValue() const {
    return section && std::ranges::any_of(kDriverKeys, [&](std::string_view key) {
               return lacksValue(*section, key);
           });
}

Path tokenDriverListFile() {
    return childIgnoringCase(systemFolder(), "npki_pkcs11.cnf");
}

std::optional<std::vector<ListedTokenDriver>> readTokenDriverList() {
    const auto text = readUtf8File(tokenDriverListFile());
    if (!text) {
        // A file that cannot be read gives nothing, while one without a "Driver" value gives an
        // empty list.
        return std::nullopt;
    }
    return parseTokenDriverList(fromUtf8Escaping(*text));
}

std::vector<ListedTokenDriver> parseTokenDriverList(std::string_view text) {
    const IniFile file = IniFile::parse(text);
    const std::string list = file.value("PKCS#11.Driver", "Driver").value_or("");
    std::vector<ListedTokenDriver> drivers;
    // A name that crosses the limit is cut there and looked up in its short form.
    for (std::string& name : namesIn(std::string_view(list).substr(0, kLongestNameList))) {
        // Looked up before the next line moves the name away.
        const IniFile::Section* section = file.section(name);
        drivers.push_back({std::move(name), section ? std::optional(*section) : std::nullopt});
    }
    return drivers;
}

}  // namespace platform
