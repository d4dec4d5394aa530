#include "utilities/certutil/browsers.h"

#include <unistd.h>

#include <array>
#include <csignal>
#include <thread>

#include "common/accounts.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace certutil {
namespace {

using namespace std::chrono_literals;

constexpr int kPolls = 6;
constexpr auto kPollPause = 500ms;

// No account has this id; a process whose owner cannot be read gets it.
constexpr auto kUnknownOwner = static_cast<uid_t>(-1);

ClosedProgram describe(Util::Process::Id id) {
    return {Util::Process::GetImagePath(id), Util::Process::GetOwner(id).value_or(kUnknownOwner),
            Util::Process::GetEnvironment(id)};
}

/// Whom a program is started as: this utility's own user, or when it runs as root the program's
/// owner. Nothing is started for an owner that has no account, as it would run as root.
std::optional<std::optional<platform::Credentials>> startingAs(uid_t owner) {
    if (getuid() != 0 || owner == getuid()) {
        return std::optional<platform::Credentials>();
    }
    const auto account = Util::Account::Find(owner);
    if (!account) {
        return std::nullopt;
    }
    return std::optional(account->credentials);
}

}  // namespace

void CRunningBrowserList::Refresh() {
    CProcessInfoList list({"firefox", "firefox-esr", "firefox-bin"});
    list.Refresh();
    pids_ = list.GetItems();
}

std::set<ClosedProgram> closeBrowsers(CRunningBrowserList& browsers) {
    std::set<ClosedProgram> closed;
    browsers.Refresh();
    for (const Util::Process::Id id : browsers.pids()) {
        ClosedProgram program = describe(id);
        Util::Process::Signal(id, program.imagePath, SIGTERM);
        closed.insert(std::move(program));
    }
    for (int poll = 0; poll < kPolls; ++poll) {
        browsers.Refresh();
        if (browsers.pids().empty()) {
            break;
        }
        std::this_thread::sleep_for(kPollPause);
    }
    browsers.Refresh();
    for (const Util::Process::Id id : browsers.pids()) {
        ClosedProgram program = describe(id);
        Util::Process::Signal(id, program.imagePath, SIGKILL);
        closed.insert(std::move(program));
    }
    return closed;
}

void ExecuteTerminatedProcess(const std::set<ClosedProgram>& programs) {
    for (const ClosedProgram& program : programs) {
        const platform::Path file = platform::nativePath(program.imagePath);
        const auto credentials = startingAs(program.owner);
        if (!credentials) {
            continue;
        }
        static_cast<void>(platform::startDetached({
            .arguments = {file.string()},
            .workingFolder = file.parent_path(),
            .environment = program.environment,
            .credentials = *credentials,
            .withoutOutput = true,
        }));
    }
}

}  // namespace certutil
