// The running Firefox processes: those whose program or one of whose mapped files has one of
// Firefox's program names. A browser is such a process whose parent is none of them; the others
// are its helpers. Closing the browsers remembers how to start each of them again.
//
// The machine setting certutil/onlyBelow, a process id, narrows the search to that process's
// descendants, so that a test sees only the browsers it started.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "common/processes.h"

namespace certutil {

class CRunningBrowserList {
public:
    void Refresh();
    /// Every process of every browser.
    [[nodiscard]] const std::vector<Util::Process::Id>& pids() const { return pids_; }
    /// One process for each browser, its first.
    [[nodiscard]] std::vector<Util::Process::Id> browsers() const;

private:
    std::vector<Util::Process::Id> pids_;
};

/// A closed browser, to be started again as the user who ran it, with that process's command
/// line, folder and environment.
struct ClosedProgram {
    std::vector<std::string> arguments;
    std::filesystem::path workingFolder;
    uid_t owner;
    std::vector<std::string> environment;

    auto operator<=>(const ClosedProgram& other) const {
        return std::tie(arguments, owner) <=> std::tie(other.arguments, other.owner);
    }
};

/// Asks each browser to close, waits up to three seconds, then kills every process that is left.
/// Returns each browser once for each user and command line.
std::set<ClosedProgram> closeBrowsers(CRunningBrowserList& browsers);

/// Starts each; a start that fails is ignored.
void ExecuteTerminatedProcess(const std::set<ClosedProgram>& programs);

}  // namespace certutil
