#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/drives.h"
#include "platform/folders.h"

// The one bridge between path texts, as the interfaces and stored settings have them, and the file
// system. A text becomes a Path through nativePath() only, and a Path a text through pathText().
namespace platform {

/// The file that a CP949 path text names. "\" and "/" both separate, "E:\" is that drive, and each
/// name takes the spelling of an existing entry that differs from it only in case.
///
/// The result is empty, so that every file operation on it fails, for a drive that is not there, a
/// text with a NUL, and one that begins with "\": that is a template whose base folder is missing.
/// It is empty too for a path on a removable, optical, network or RAM drive that a link leads off
/// that drive, as the file system has it at this call; a fixed disk's links are followed.
Path nativePath(std::string_view text);

/// The same with the drive letters of `drives` in place of listDrives().
Path nativePath(std::string_view text, const std::vector<Drive>& drives);

/// A path as CP949 text, with "/" between its names. nativePath() gives the same path back, also
/// when it has characters that CP949 lacks: those are escaped, and look wrong only on display.
std::string pathText(const Path& path);

/// The conversions behind those two, for a text that may hold a path: what the other side lacks is
/// escaped, not lost, and "\" stays as it is.
std::string fromUtf8Escaping(std::string_view utf8);
std::string toUtf8Unescaping(std::string_view text);

/// `folder / name`, spelt like an existing entry that differs from `name` only in case.
Path childIgnoringCase(const Path& folder, const Path& name);

/// A distinguished name as one file or folder name, in CP949: "/", "\", control bytes, and the dots
/// of "." and "..", become "%" and two capital hexadecimal digits.
std::string fileNameForDn(std::string_view dn);

/// Whether one of the text's names is "..".
bool hasParentComponent(std::string_view text);

}  // namespace platform
