// A Firefox on Wayland names its windows to the compositor alone, which shows the names to no
// other program. What its window shows is also in its session store, which it rewrites every few
// seconds while it runs.
#pragma once

#include <string>

#include "common/processes.h"

namespace Util::Process {

/// The title of the selected tab of the selected window of the Firefox that runs as `id`, as its
/// session store last had it, in UTF-8. Empty for a process that holds no profile, and for a
/// store that is missing, damaged or larger than 16 MiB unpacked.
std::string FirefoxSessionTitle(Id id);

}  // namespace Util::Process
