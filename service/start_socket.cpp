#include "service/start_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>

#include "common/query.h"
#include "common/strings.h"
#include "common/trace_log.h"
#include "service/login_session.h"

namespace {

using namespace std::chrono_literals;

// Clients are read side by side, so that one that connects and sends nothing holds up nobody;
// the oldest gives way when this many wait.
constexpr auto kReadLimit = 1000ms;
constexpr size_t kMostWaiting = 64;
// However often it is asked, the service starts a user's program at most this often.
constexpr auto kStartInterval = 1s;

using Clock = std::chrono::steady_clock;

/// The folder must be root's and closed to others, or another user could put a socket of their
/// own in its place. It is held open, so that it cannot be swapped while the socket is made.
platform::Descriptor openRootFolder(const platform::Path& folder) {
    std::error_code ignored;
    std::filesystem::create_directories(folder.parent_path(), ignored);
    // Closed to others whatever the umask: one that lets the group write would make it unusable.
    mkdir(folder.c_str(), S_IRWXU | S_IRGRP | S_IXGRP | S_IROTH | S_IXOTH);
    platform::Descriptor opened(
        open(folder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status = {};
    if (!opened || fstat(opened.get(), &status) != 0 || status.st_uid != geteuid() ||
        (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return platform::Descriptor();
    }
    return opened;
}

platform::Descriptor listen(const platform::Path& file) {
    const platform::Descriptor folder = openRootFolder(file.parent_path());
    // Named through the open folder: the full path may be longer than an address holds.
    const std::string inFolder = "/proc/self/fd/" + std::to_string(folder.get()) + "/";
    const std::string name = inFolder + file.filename().string();
    // Made under a name that clients do not look for, and given the real one only when it takes
    // connections from everybody: a client that finds the socket can always connect.
    const std::string draft = inFolder + "." + file.filename().string();
    sockaddr_un address{.sun_family = AF_UNIX, .sun_path = {}};
    if (!folder || draft.size() >= sizeof address.sun_path) {
        return platform::Descriptor();
    }
    std::strcpy(address.sun_path, draft.c_str());
    platform::Descriptor socket(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    unlink(draft.c_str());
    if (!socket ||
        bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        chmod(draft.c_str(), 0666) != 0 ||
        ::listen(socket.get(), static_cast<int>(kMostWaiting)) != 0 ||
        rename(draft.c_str(), name.c_str()) != 0) {
        unlink(draft.c_str());
        return platform::Descriptor();
    }
    return socket;
}

/// Milliseconds until `deadline`; -1, for ever, without one.
int millisecondsUntil(std::optional<Clock::time_point> deadline) {
    if (!deadline) {
        return -1;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
    return static_cast<int>(std::max<int64_t>(0, left.count()));
}

}  // namespace

platform::Path CCommWorker::socketPath() {
    return platform::machinePath("/run/zevra") /
           "qm_monitor_svc_{3C08BC6F-F960-4c56-9C08-2C61CE7D106D}";
}

CCommWorker::CCommWorker(std::vector<ExecTarget> targets)
    : targets_(std::move(targets)), stopEvent_(eventfd(0, EFD_CLOEXEC)) {
    thread_ = std::jthread([this] { Run(); });
}

CCommWorker::~CCommWorker() {
    // An eventfd takes this write unless its counter is full, and then it is signalled already.
    eventfd_write(stopEvent_.get(), 1);
    thread_.join();
}

void CCommWorker::Run() {
    TraceLog("CCommWorker::Run") << "Comm Worker Thread Start ";
    const platform::Path file = socketPath();
    const platform::Descriptor socket = listen(file);
    if (!socket) {
        TraceLog("CCommWorker::Run") << "Comm Worker Thread : POP Create fail " << errno;
        return;
    }
    serveClients(socket);
    TraceLog("CCommWorker::Run") << "Comm Worker Thread Stop Event";
    unlink(file.c_str());
}

void CCommWorker::serveClients(const platform::Descriptor& socket) {
    std::vector<Waiting> waiting;
    std::vector<pollfd> waits;
    while (true) {
        waits.assign({{stopEvent_.get(), POLLIN, 0}, {socket.get(), POLLIN, 0}});
        for (const Waiting& client : waiting) {
            waits.push_back({client.client.get(), POLLIN, 0});
        }
        // Clients wait in the order they came, so the first has the earliest deadline.
        const int limit = millisecondsUntil(
            waiting.empty() ? std::nullopt : std::optional(waiting.front().deadline));
        if (TEMP_FAILURE_RETRY(poll(waits.data(), waits.size(), limit)) < 0 ||
            waits[0].revents != 0) {
            return;
        }
        const auto now = Clock::now();
        for (size_t at = waiting.size(); at-- > 0;) {
            if (waits[at + 2].revents != 0) {
                serve(waiting[at].client);
            } else if (waiting[at].deadline > now) {
                continue;
            } else {
                TraceLog("CCommWorker::Run") << "Comm Worker Thread Start : " << ETIMEDOUT;
            }
            waiting.erase(waiting.begin() + static_cast<ptrdiff_t>(at));
        }
        if (waits[1].revents != 0) {
            platform::Descriptor client(accept4(socket.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (client && waiting.size() >= kMostWaiting) {
                waiting.erase(waiting.begin());
            }
            if (client) {
                waiting.push_back({std::move(client), now + kReadLimit});
            }
        }
    }
}

void CCommWorker::serve(const platform::Descriptor& client) {
    std::array<char, kLargestRequest> buffer{};
    // MSG_TRUNC gives the message's full length, so an oversized one is seen, not cut.
    const ssize_t size = TEMP_FAILURE_RETRY(
        recv(client.get(), buffer.data(), buffer.size(), MSG_TRUNC | MSG_DONTWAIT));
    if (size <= 0 || static_cast<size_t>(size) > buffer.size()) {
        TraceLog("CCommWorker::Run") << "Comm Worker Thread Start : " << errno;
        return;
    }
    const std::string request(buffer.data(), strnlen(buffer.data(), size));
    TraceLog("CCommWorker::Run") << "PIPE ReceiveData : " << request;
    const std::string_view reply = requestProcess(request) ? "OK" : "Fail";
    if (send(client.get(), reply.data(), reply.size(), MSG_NOSIGNAL) < 0) {
        TraceLog("CCommWorker::Run") << "PIPE Write Fail : " << errno;
    }
}

bool CCommWorker::requestProcess(const std::string& request) {
    std::map<std::string, std::string> entries;
    Util::String::ParseQuery(request, entries);
    std::string key = entries["name"];
    if (key.empty()) {
        key = entries["path"];
    }
    // Whichever key gave it, the text is compared with a target's name, never taken as a path.
    for (const ExecTarget& target : targets_) {
        if (Util::String::EqualsNoCase(target.name, key)) {
            return startOnce(target);
        }
    }
    TraceLog("CCommWorker::requestProcess") << "target path is empty : ";
    return false;
}

bool CCommWorker::startOnce(const ExecTarget& target) {
    const auto session = ProcessExec::getActiveSession();
    const uid_t user = session ? session->user : 0;
    if (isRunningFor(target, user)) {
        return true;
    }
    // A start that was just made has its answer; the program may not show as running yet.
    LastStart& last = lastStarts_[user];
    const auto now = Clock::now();
    if (last.made && now - *last.made < kStartInterval) {
        TraceLog("CCommWorker::requestProcess") << "Start already requested : " << user;
        return last.started;
    }
    last = {now, startRequested(target)};
    return last.started;
}
