// The running Firefox processes: those whose program or one of whose mapped files has one of
// Firefox's program names. Closing them remembers what to start again afterwards.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "common/processes.h"

namespace certutil {

class CRunningBrowserList {
public:
    void Refresh();
    [[nodiscard]] const std::vector<Util::Process::Id>& pids() const { return pids_; }

private:
    std::vector<Util::Process::Id> pids_;
};

/// A closed browser, to be started again as the user who ran it, with that process's
/// environment.
struct ClosedProgram {
    std::string imagePath;
    uid_t owner;
    std::vector<std::string> environment;

    auto operator<=>(const ClosedProgram& other) const {
        return std::tie(imagePath, owner) <=> std::tie(other.imagePath, other.owner);
    }
};

/// Asks each to close, waits up to three seconds, then kills what is left. Returns each program
/// once for each user.
std::set<ClosedProgram> closeBrowsers(CRunningBrowserList& browsers);

/// Starts each, in its own folder; a start that fails is ignored.
void ExecuteTerminatedProcess(const std::set<ClosedProgram>& programs);

}  // namespace certutil
