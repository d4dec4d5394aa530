#include "utilities/certutil/browsers.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <thread>

#include "common/accounts.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/settings.h"

namespace certutil {
namespace {

using namespace std::chrono_literals;

constexpr int kPolls = 6;
constexpr auto kPollPause = 500ms;

// No account has this id; a process whose owner cannot be read gets it.
constexpr auto kUnknownOwner = static_cast<uid_t>(-1);

// Deeper chains of parents than this are taken as not below the given process.
constexpr int kMostAncestors = 4096;

/// The command line with the program as the kernel found it, so that a name that was looked up on
/// the browser's PATH needs no look-up again.
ClosedProgram describe(Util::Process::Id id) {
    const std::string image = platform::nativePath(Util::Process::GetImagePath(id)).string();
    auto arguments = Util::Process::GetCommandLine(id);
    if (arguments.empty()) {
        arguments.push_back(image);
    } else {
        arguments.front() = image;
    }
    auto folder = Util::Process::GetWorkingFolder(id);
    if (folder.empty()) {
        folder = std::filesystem::path(image).parent_path();
    }
    return {std::move(arguments), std::move(folder),
            Util::Process::GetOwner(id).value_or(kUnknownOwner), Util::Process::GetEnvironment(id)};
}

bool isBelow(Util::Process::Id id, Util::Process::Id ancestor) {
    for (int step = 0; step < kMostAncestors && id > 1; ++step) {
        id = Util::Process::GetParentId(id);
        if (id == ancestor) {
            return true;
        }
    }
    return false;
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

/// Up to three seconds.
void waitUntilGone(CRunningBrowserList& browsers) {
    for (int poll = 0; poll < kPolls; ++poll) {
        browsers.Refresh();
        if (browsers.pids().empty()) {
            return;
        }
        std::this_thread::sleep_for(kPollPause);
    }
}

}  // namespace

void CRunningBrowserList::Refresh() {
    CProcessInfoList list({"firefox", "firefox-esr", "firefox-bin"});
    list.Refresh();
    pids_ = list.GetItems();
    const auto ancestor = static_cast<Util::Process::Id>(
        platform::Settings::forMachine().number("certutil", "onlyBelow", 0));
    if (ancestor > 0) {
        std::erase_if(pids_, [&](Util::Process::Id id) { return !isBelow(id, ancestor); });
    }
}

std::vector<Util::Process::Id> CRunningBrowserList::browsers() const {
    std::vector<Util::Process::Id> first;
    for (const Util::Process::Id id : pids_) {
        if (std::ranges::find(pids_, Util::Process::GetParentId(id)) == pids_.end()) {
            first.push_back(id);
        }
    }
    return first;
}

std::set<ClosedProgram> closeBrowsers(CRunningBrowserList& browsers) {
    std::set<ClosedProgram> closed;
    browsers.Refresh();
    // Only the browsers are asked: their helpers end with them, and a helper ended first would
    // show the user a crashed tab.
    for (const Util::Process::Id id : browsers.browsers()) {
        closed.insert(describe(id));
        Util::Process::Signal(id, Util::Process::GetImagePath(id), SIGTERM);
    }
    waitUntilGone(browsers);
    browsers.Refresh();
    for (const Util::Process::Id id : browsers.browsers()) {
        closed.insert(describe(id));
    }
    for (const Util::Process::Id id : browsers.pids()) {
        Util::Process::Signal(id, Util::Process::GetImagePath(id), SIGKILL);
    }
    // A browser started again while the killed one still holds its profile would hand its command
    // line to that one and end.
    waitUntilGone(browsers);
    return closed;
}

void ExecuteTerminatedProcess(const std::set<ClosedProgram>& programs) {
    for (const ClosedProgram& program : programs) {
        const auto credentials = startingAs(program.owner);
        if (!credentials) {
            continue;
        }
        platform::Launch launch{
            .arguments = program.arguments,
            .workingFolder = program.workingFolder,
            .environment = program.environment,
            .credentials = *credentials,
            .withoutOutput = true,
        };
        // A folder that has gone since, or that the user may not enter: the program's own.
        if (platform::startDetached(launch)) {
            launch.workingFolder = platform::Path(program.arguments.front()).parent_path();
            static_cast<void>(platform::startDetached(launch));
        }
    }
}

}  // namespace certutil
