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

/// The checks and the start that a request on the pipe asks for: no test for a running copy.
bool startRequested(const ExecTarget& target);
