// The titled top-level windows of a process on the X display, found by their _NET_WM_PID. Without
// a display, or on one that is not X, every process has none.
#pragma once

#include <string>

#include "common/processes.h"

namespace Util::Process {

/// The first non-empty title among the process's top-level windows, in UTF-8; empty when there
/// is none.
std::string GetMainWindowTitle(Id id);

}  // namespace Util::Process
