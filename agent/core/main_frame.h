// The running agent: it owns the stores and the web-server thread, and ends the event loop on a
// close signal or once the agent is idle. It has no window, and lives on the GUI thread.
#pragma once

#include <QTimer>
#include <chrono>

#include "agent/core/close_signals.h"
#include "agent/core/web_server_worker.h"

namespace agent {

class CMainFrame {
public:
    /// Starts serving, or throws as WebServerWorker does.
    CMainFrame(jxmodule::ModuleCatalog modules, std::chrono::milliseconds idleCheckPeriod);

    [[nodiscard]] std::uint16_t port() const { return webServer_.port(); }

    /// For after the event loop has ended. False when a command would not end in time: destroying
    /// the frame would then wait for it.
    [[nodiscard]] bool OnClose();

private:
    void OnTimer();
    void quit();

    CloseSignals closeSignals_;
    jxmodule::ModuleStore modules_;
    sc::SCStore channels_;
    handler::RequestHandler dispatcher_{modules_, channels_};
    IdleTimeChecker idleClock_;
    WebServerWorker webServer_{dispatcher_, idleClock_};
    QTimer idleTimer_;
};

}  // namespace agent
