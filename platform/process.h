#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/folders.h"

// Starting programs: always from an argument vector, never through a shell.
namespace platform {

struct Credentials {
    uid_t user;
    gid_t group;
    std::vector<gid_t> supplementaryGroups;
};

/// Texts here are native (UTF-8). The child inherits no descriptor but the standard ones, and no
/// blocked or ignored signal.
struct Launch {
    /// The program comes first. A name without "/" is looked up on PATH.
    std::vector<std::string> arguments;
    /// Empty for the caller's.
    Path workingFolder;
    /// "NAME=value" each; without it the child gets the caller's.
    std::optional<std::vector<std::string>> environment;
    /// Whom to run as. When the change is refused, the program is not started.
    std::optional<Credentials> credentials;
    /// For startDetached(): standard output and error go to /dev/null, not to the caller's.
    bool withoutOutput = false;
};

/// Starts a program in a session of its own. It outlives the caller and never becomes its zombie.
[[nodiscard]] std::error_code startDetached(const Launch& launch);

struct ProcessResult {
    /// Why it did not start, or std::errc::timed_out when it was killed for taking too long.
    std::error_code error;
    /// 128 plus the signal's number when a signal ended it.
    int exitCode = -1;
    /// Standard output and standard error together.
    std::string output;
};

/// Runs a program to its end, reading what it prints meanwhile.
ProcessResult runProcess(const Launch& launch, std::chrono::milliseconds limit);

/// False for an id of 0 or less and for a zombie.
bool isProcessRunning(pid_t id);

/// Shows a web address or a file in the user's program for it.
[[nodiscard]] std::error_code openInDesktop(const std::string& addressOrFile);

}  // namespace platform
