#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/folders.h"

namespace platform {

/// An INI file in memory. Section and key names match in any case and the first match counts. Names
/// and values are trimmed, a value loses one pair of quotes around it, and a line that begins with
/// ";" or "#" is a comment. All texts are CP949, whatever the file holds.
class IniFile {
public:
    struct Entry {
        std::string key;
        std::string value;
        /// The text after the "=" as the line holds it: neither trimmed nor unquoted.
        std::string written;
    };

    struct Section {
        std::string name;
        std::vector<Entry> entries;
        /// The section's other lines, those without "=", trimmed.
        std::vector<std::string> keysWithoutValue;
    };

    /// A file that cannot be read gives no sections. Characters that CP949 lacks are escaped as by
    /// pathText(), so that a value that is a path still names its file.
    static IniFile load(const Path& file);
    static IniFile parse(std::string_view text);

    const std::vector<Section>& sections() const { return sections_; }
    const Section* section(std::string_view name) const;
    std::optional<std::string> value(std::string_view section, std::string_view key) const;

private:
    std::vector<Section> sections_;
};

}  // namespace platform
