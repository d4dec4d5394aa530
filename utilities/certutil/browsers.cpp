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

ClosedProgram describe(Util::Process::Id id) {
    return {Util::Process::GetImagePath(id), Util::Process::GetOwner(id).value_or(0),
            Util::Process::GetEnvironment(id)};
}

std::optional<platform::Credentials> credentialsOf(uid_t user) {
    if (getuid() != 0 || user == getuid()) {
        return std::nullopt;
    }
    const auto account = Util::Account::Find(user);
    return account ? std::optional(account->credentials) : std::nullopt;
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
        const auto credentials = credentialsOf(program.owner);
        static_cast<void>(platform::startDetached({
            .arguments = {file.string()},
            .workingFolder = file.parent_path(),
            .environment = program.environment,
            .credentials = credentials,
            .withoutOutput = true,
        }));
    }
}

}  // namespace certutil
