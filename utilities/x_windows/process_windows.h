// The titled top-level windows of a process on the X display, found by their _NET_WM_PID, and, for
// a Firefox that shows its windows on Wayland alone, the title that its session store keeps.
#pragma once

#include <string>

#include "common/processes.h"

namespace Util::Process {

/// The first non-empty title among the process's top-level windows on X, in UTF-8; else the
/// title of a Firefox's selected tab; empty when there is neither.
std::string GetMainWindowTitle(Id id);

}  // namespace Util::Process
