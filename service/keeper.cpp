#include "service/keeper.h"

#include <systemd/sd-daemon.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <optional>

#include "common/trace_log.h"
#include "service/start_socket.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kSweepInterval = 6s;
constexpr timespec kTurn{.tv_sec = 0, .tv_nsec = 200'000'000};

bool stopArrived() {
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    return sigtimedwait(&stops, nullptr, &kTurn) > 0;
}

void sweep(std::vector<ExecTarget>& targets) {
    const auto processes = Util::Process::List();
    for (ExecTarget& target : targets) {
        if (_checkAndExecute(target, processes)) {
            target.failLogged = false;
        } else if (!target.failLogged) {
            TraceLog("_doMainLoop") << "Target Check Fail : " << target.name << ", " << errno;
            target.failLogged = true;
        }
    }
}

}  // namespace

void _doMainLoop() {
    TraceLog("_doMainLoop") << "Start Main Loop";
    std::vector<ExecTarget> targets = builtInTargets();
    std::optional<CCommWorker> worker(std::in_place, targets);
    auto lastSweep = std::chrono::steady_clock::now();
    while (!stopArrived()) {
        if (std::chrono::steady_clock::now() - lastSweep < kSweepInterval ||
            !_isAnyTargetPresent(targets)) {
            continue;
        }
        sweep(targets);
        lastSweep = std::chrono::steady_clock::now();
    }
    TraceLog("_doMainLoop") << "Service Stop Event Received";
    sd_notify(0, "STOPPING=1");
    worker.reset();
}
