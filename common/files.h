// Files, path texts and the programs' own locations. Paths are CP949 texts in which "\" and "/"
// both separate. Nothing here fails: each function says what it gives instead.
#pragma once

#include <string>
#include <string_view>

namespace Util::File {

/// For files and folders alike. The path may be enclosed in double quotes.
bool Exists(std::string_view path);

/// As "1,0,1,5". A missing file gives "0,0,0,0", one without a version the empty text.
std::string GetFileVersion(std::string_view path);

/// Creates the folder with its missing parents, as far as it can.
void CreateDirectories(std::string_view path);

}  // namespace Util::File

namespace Util::Path {

std::string StripTrailingSeparators(std::string_view path);
std::string AppendSeparator(std::string_view path);
/// Ends in exactly one "\".
std::string EnsureTrailingSeparator(std::string_view path);

struct Command {
    std::string program;
    std::string arguments;
};

/// Cuts at the first blank after the last separator, unless the whole text names a file.
Command SplitCommand(std::string_view text);

}  // namespace Util::Path

namespace Util::Sys {

/// The user's application data, created when missing; empty when that fails.
std::string GetAppDataPath();

/// The running program.
std::string GetModulePath();

}  // namespace Util::Sys

namespace Util::Sys {

/// Negative, 0 or positive as version `a` is older than, the same as or newer than `b`. Fields are
/// separated by "," or "."; those that only one of them has are ignored, and "-1,-1,-1,-1" is
/// newer than any other.
int CompareVersion(std::string_view a, std::string_view b);

}  // namespace Util::Sys
