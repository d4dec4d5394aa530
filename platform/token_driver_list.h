// "npki_pkcs11.cnf" in the system folder: the PKCS #11 token drivers installed on this machine.
// The "Driver" value of section "PKCS#11.Driver" names their sections, separated by blanks, in the
// order in which they are offered, and each such section holds a driver's four values. It is an
// INI file as IniFile reads it, like the profile files that the drivers' installers write: names
// match in any case, the first section and the first value of a name count, sections come in any
// order, and texts are CP949 whether the file holds UTF-8 or CP949. The toolkit and the
// certificate manager both read it here; what an incomplete section means is left to each.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/folders.h"
#include "platform/ini.h"

namespace platform {

/// The four values of a driver's section, in the order in which the certificate manager indexes
/// them.
enum class DriverValue {
    kInfo,            // The text shown to the user.
    kName,            // The PKCS #11 module to load.
    kPrograms,        // Its further program files, separated by commas.
    kSignatureToken,  // The signed list of those files' digests.
};
inline constexpr std::array<std::string_view, 4> kDriverKeys{"Info", "Name", "Programs",
                                                             "SignatureToken"};

/// One name of the "Driver" value, with the section of that name.
struct ListedTokenDriver {
    std::string name;
    /// Absent when the file has no section of that name.
    std::optional<IniFile::Section> section;

    /// Trimmed and unquoted; absent when the section lacks the key.
    std::optional<std::string> value(DriverValue key) const;
    /// The text after the "=" as its line holds it.
    std::optional<std::string> written(DriverValue key) const;
    /// One of the four keys stands on a line without "=", or has an empty value.
    bool hasKeyWithoutValue() const;
};

/// The file's place, whether or not it exists.
Path tokenDriverListFile();

/// Absent when the file is missing or cannot be read.
std::optional<std::vector<ListedTokenDriver>> readTokenDriverList();

/// The drivers that a file of this CP949 text lists. The "Driver" value counts up to its 2047th
/// character; a tab is part of a name, and a name may be listed more than once.
std::vector<ListedTokenDriver> parseTokenDriverList(std::string_view text);

}  // namespace platform
