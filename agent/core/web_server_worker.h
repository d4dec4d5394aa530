// The web-server thread with the endpoint that it runs.
#pragma once

#include <chrono>
#include <cstdint>
#include <future>

#include "agent/core/web_server.h"

namespace agent {

class WebServerWorker {
public:
    /// Listens on the first free port and starts the thread. Throws std::runtime_error, in words
    /// for the user, without usable credentials or a free port.
    WebServerWorker(handler::RequestHandler& dispatcher, IdleTimeChecker& idleClock);
    /// Stops, and waits for a request in progress.
    ~WebServerWorker();

    [[nodiscard]] std::uint16_t port() const { return port_; }

    /// False when a request is still in progress after `patience`.
    bool stop(std::chrono::milliseconds patience);

private:
    void listen();

    WebServer server_;
    std::uint16_t port_ = 0;
    std::future<void> thread_;
};

}  // namespace agent
