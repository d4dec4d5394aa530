// The files that a web page may name. Any page can call a component, and no dialog shows the path,
// so this is all that keeps it from the user's keys and start-up scripts.
#pragma once

#include <string_view>

#include "platform/folders.h"

namespace components {

/// The file or folder that a page's path text names, with links resolved; it need not exist. A
/// relative path lies in the private temporary folder.
///
/// Throws Failure with kPathNotAllowed unless it lies in a folder of the setting [pages] folders,
/// has no hidden name below that folder and is in no NPKI folder.
platform::Path pagePath(std::string_view text);

}  // namespace components
