#include "agent/core/main_frame.h"

#include <QCoreApplication>

#include "common/sc_manager.h"
#include "platform/gui_thread.h"
#include "platform/process.h"

namespace agent {
namespace {

// Together less than the five seconds for which a successor waits.
constexpr std::chrono::seconds kWebServerPatience{1};
constexpr std::chrono::seconds kCommandPatience{3};
constexpr std::chrono::milliseconds kCommandPoll{10};

bool startSuccessor() {
    return !platform::startDetached(
        {.arguments = {platform::programFile(), "/ppid", std::to_string(getpid())}});
}

}  // namespace

CMainFrame::CMainFrame(jxmodule::ModuleCatalog modules, std::chrono::milliseconds idleCheckPeriod)
    : closeSignals_([this] { quit(); }), modules_(std::move(modules)) {
    QObject::connect(&idleTimer_, &QTimer::timeout, [this] { OnTimer(); });
    idleTimer_.start(idleCheckPeriod);
}

bool CMainFrame::OnClose() {
    platform::stopGuiWork();
    if (!webServer_.stop(kWebServerPatience)) {
        return false;
    }
    // Commands that have begun may still ask the GUI thread for their windows.
    const auto deadline = std::chrono::steady_clock::now() + kCommandPatience;
    bool cleared = modules_.clear(std::chrono::milliseconds(0));
    while (!cleared && std::chrono::steady_clock::now() < deadline) {
        platform::serveWorkOfOthers();
        cleared = modules_.clear(kCommandPoll);
    }
    if (!cleared) {
        return false;
    }
    // A command's last step on the GUI thread leaves its windows to be freed there after it; freed
    // only with the application, they would wait for the application's own lock.
    platform::serveWorkOfOthers();
    channels_.clear();
    return true;
}

// An idle agent gives way to a fresh one, which the service starts or else the agent itself.
void CMainFrame::OnTimer() {
    if (!idleClock_.check()) {
        return;
    }
    if (SCManager().IsServiceRunning() || startSuccessor()) {
        quit();
    } else {
        idleClock_.noteRequest();
        idleClock_.noteResponse();
    }
}

// This may run inside a dialog's own event loop, so the rest waits until that has unwound.
void CMainFrame::quit() {
    idleTimer_.stop();
    platform::stopGuiWork();
    QCoreApplication::exit(0);
}

}  // namespace agent
