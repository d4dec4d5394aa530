// The running copies of the main program: every process, of any user, whose program or one of
// whose mapped files is this installation's jxQM.
#pragma once

#include <chrono>
#include <vector>

#include "common/processes.h"

namespace unload {

inline constexpr std::chrono::milliseconds kEndLimit{1000};

std::vector<Util::Process::Id> runningAgents();

/// Closes and then kills them; true when none of them still runs after kEndLimit. Copies that
/// started meanwhile do not count.
bool endAgents(const std::vector<Util::Process::Id>& ids);

}  // namespace unload
