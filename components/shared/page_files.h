// The files that a web page may name. Any page can call a component, and no dialog shows the path,
// so this is all that keeps it from the user's keys and start-up scripts.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/folders.h"

namespace components {

/// The file or folder that a page's path text names, with links resolved; it need not exist. A
/// relative path lies in the private temporary folder.
///
/// Throws Failure with kPathNotAllowed unless it lies in a folder of the setting [pages] folders,
/// has no hidden name below that folder and is in no NPKI folder.
platform::Path pagePath(std::string_view text);

/// Writes a new file at the page's path, or, when a file has that name, at the next free one of
/// "name (1).ext", "name (2).ext" and so on: an existing file is never replaced. Returns the page's
/// path text with the name of the file written in place of its last name.
///
/// Throws Failure with kPathNotAllowed as pagePath() does, or kFileNotWritten.
std::string writeNewPageFile(std::string_view text, platform::ByteView content);

/// As above, with the content that `fill` writes into the staged file; a failure that it
/// reports, or throws, leaves nothing behind.
std::string writeNewPageFile(std::string_view text,
                             const std::function<std::error_code(platform::StagedFile&)>& fill);

}  // namespace components
