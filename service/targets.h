// The programs that the service keeps running in the user's session, and the checks before one
// of them is started: present, new enough, signed (program_signature.h).
#pragma once

#include <string>
#include <vector>

#include "common/processes.h"

struct ExecTarget {
    std::string name;
    /// "%ProgramFiles%" stands for the installation's program folder.
    std::string path;
    std::string minVersion;
    bool failLogged = false;
};

/// The main program alone.
std::vector<ExecTarget> builtInTargets();

/// The target's path on this machine.
std::string _expandProgramFiles(const std::string& path);

bool _isAnyTargetPresent(const std::vector<ExecTarget>& targets);

/// True when nothing is wrong: missing, running or started. False for a failed check or start.
bool _checkAndExecute(const ExecTarget& target, const std::vector<Util::Process::Id>& processes);

/// The checks and the start that a request on the socket asks for; whether a copy runs is asked
/// apart, with isRunningFor().
bool startRequested(const ExecTarget& target);

/// Whether `user` runs the target's program.
bool isRunningFor(const ExecTarget& target, uid_t user);
