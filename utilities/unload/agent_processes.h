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

/// The same for copies listed earlier: each is signalled only while its id still runs the
/// program that was listed with it, so that a program that has taken a freed id is left alone.
bool endAgents(const std::vector<Util::Process::Running>& listed);

}  // namespace unload
