#include "platform/paths.h"

#include <strings.h>

#include <algorithm>
#include <vector>

#include "platform/bytes.h"
#include "platform/code_page.h"
#include "platform/drives.h"
#include "platform/files.h"

namespace platform {
namespace {

/// No CP949 text holds this byte. Two hexadecimal digits behind it give one byte of a native name.
constexpr char kEscape = '\xFF';

std::string escaped(char mark, char byte) {
    return mark + toHex(asBytes({&byte, 1}), LetterCase::Upper);
}

/// Only what pathText() writes is an escape, so none can stand for a separator or a dot.
std::optional<char> escapedByte(std::string_view text) {
    const auto byte =
        text.size() >= 3 && text[0] == kEscape ? fromHex(text.substr(1, 2)) : std::nullopt;
    if (byte && (byte->front() >= 0x80 || byte->front() == '\\')) {
        return static_cast<char>(byte->front());
    }
    return std::nullopt;
}

std::vector<std::string_view> namesOf(std::string_view text) {
    std::vector<std::string_view> names;
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find_first_of("/\\", start), text.size());
        if (end > start) {
            names.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return names;
}

bool startsWithDrive(std::string_view text) {
    return text.size() >= 2 && text[1] == ':' && std::isalpha(static_cast<uint8_t>(text[0]));
}

const Drive* driveOf(std::string_view letter, const std::vector<Drive>& drives) {
    const auto found = std::ranges::find(drives, toUpper(letter)[0], &Drive::letter);
    return found == drives.end() ? nullptr : &*found;
}

/// A disk that another hand may have prepared: one that is carried, inserted, served or filled
/// by others. A fixed disk beside the system's is the user's own, as the system drive is.
bool mayBePreparedByOthers(DriveKind kind) {
    return kind != DriveKind::Fixed;
}

/// Such a disk may hold links that lead off it, to the user's own keys among others; what lies
/// behind such a link is not on that disk.
bool staysOnDrive(const Path& path, const Path& mountPoint) {
    std::error_code error;
    const Path resolved = weakly_canonical(path, error);
    const Path root = error ? Path() : weakly_canonical(mountPoint, error);
    const Path within = resolved.lexically_relative(root);
    return !error && !root.empty() && !within.empty() && *within.begin() != "..";
}

}  // namespace

Path nativePath(std::string_view text) {
    return nativePath(text, startsWithDrive(text) ? listDrives() : std::vector<Drive>());
}

Path nativePath(std::string_view text, const std::vector<Drive>& drives) {
    if (text.starts_with('\\') || text.find('\0') != std::string_view::npos) {
        return {};
    }
    Path path = text.starts_with('/') ? "/" : "";
    Path confinedTo;
    if (startsWithDrive(text)) {
        const Drive* drive = driveOf(text.substr(0, 1), drives);
        if (!drive) {
            return {};
        }
        path = drive->mountPoint;
        if (mayBePreparedByOthers(drive->kind)) {
            confinedTo = path;
        }
        text.remove_prefix(2);
    }
    for (const auto name : namesOf(text)) {
        path = childIgnoringCase(path, toUtf8Unescaping(name));
    }
    return confinedTo.empty() || staysOnDrive(path, confinedTo) ? path : Path();
}

std::string pathText(const Path& path) {
    std::string text;
    for (const char c : fromUtf8Escaping(path.native())) {
        text += c == '\\' ? escaped(kEscape, c) : std::string{c};
    }
    return text;
}

std::string fromUtf8Escaping(std::string_view utf8) {
    std::string text;
    for (std::string_view rest = utf8; !rest.empty();) {
        const auto character = rest.substr(0, utf8CharacterSize(rest));
        const auto converted = fromUtf8(character);
        if (toUtf8(converted) == character) {
            text += converted;
        } else {
            for (const char byte : character) {
                text += escaped(kEscape, byte);
            }
        }
        rest.remove_prefix(character.size());
    }
    return text;
}

std::string toUtf8Unescaping(std::string_view text) {
    std::string utf8;
    while (!text.empty()) {
        if (const auto byte = escapedByte(text)) {
            utf8 += *byte;
            text.remove_prefix(3);
            continue;
        }
        const auto character = text.substr(0, ansiCharacterSize(text));
        const auto converted = toUtf8(character);
        // Broken characters stay as they are: as "?", two different names would become one.
        utf8 += converted == "?" ? character : converted;
        text.remove_prefix(character.size());
    }
    return utf8;
}

Path childIgnoringCase(const Path& folder, const Path& name) {
    std::error_code ignored;
    if (!exists(std::filesystem::symlink_status(folder / name, ignored))) {
        for (const Path& entry : listEntries(folder.empty() ? "." : folder)) {
            if (strcasecmp(entry.filename().c_str(), name.c_str()) == 0) {
                return folder / entry.filename();
            }
        }
    }
    return folder / name;
}

std::string fileNameForDn(std::string_view dn) {
    const bool onlyDots = dn == "." || dn == "..";
    std::string name;
    for (const char c : dn) {
        const bool isControl = static_cast<uint8_t>(c) < 0x20 || c == 0x7F;
        name += onlyDots || isControl || c == '/' || c == '\\' ? escaped('%', c) : std::string{c};
    }
    return name;
}

bool hasParentComponent(std::string_view text) {
    return std::ranges::count(namesOf(text), "..") > 0;
}

}  // namespace platform
