/*
 * Runs the HTTPS endpoint on a thread of its own, on the first of ten ports that it can take. The
 * constructor loads the credentials, then listens, then starts the thread, so a failure in any of
 * these steps reaches the caller as an exception, and port_ is set before serving begins. Stopping
 * only tells the server to end; the future from std::async is what waits for the thread.
 */
#include "agent/core/web_server_worker.h"

#include <unistd.h>

#include <stdexcept>

#include "agent/core/log.h"
#include "common/agent_credentials.h"
#include "platform/format.h"
#include "platform/settings.h"
#include "platform/socket_owner.h"

namespace agent {
namespace {

constexpr int kBasePort = 17107;
constexpr int kPortStep = 10;
constexpr int kPortCount = 10;
// From the first port to the last: 10 * (10 - 1) = 90, so the default base 17107 reaches up to
// 17197.
constexpr int kPortSpan = kPortStep * (kPortCount - 1);

int basePort() {
    const auto port = platform::Settings::forUser().number("agent", "port", kBasePort);
    // The last port must fit 16 bits too, so the highest base accepted is 65535 - 90 = 65445.
    if (port < 0 || port > UINT16_MAX - kPortSpan) {
        throw std::runtime_error("the setting \"port\" is out of range");
    }
    return static_cast<int>(port);
}

// Who holds the base port, so that the user learns that another program does, and whose it is.
std::string heldBy(int base) {
    const auto owner = platform::loopbackListenerOwner(static_cast<uint16_t>(base));
    if (!owner) {
        return ": other programs hold them";
    }
    if (*owner == geteuid()) {
        return ": other programs of this user hold them";
    }
    return platform::printfFormat(": another account holds them, user %u port %d", *owner, base);
}

}  // namespace

WebServerWorker::WebServerWorker(handler::RequestHandler& dispatcher, IdleTimeChecker& idleClock)
    : server_(dispatcher, idleClock) {
    server_.useServerCertificate(common::TlsCredentials::load(common::tlsCredentialsFile(),
                                                              common::tlsCredentialsPassword()));
    listen();
    try {
        thread_ = std::async(std::launch::async, [this] { server_.run(); });
    } catch (const std::system_error&) {
        LogRecord(LogLevel::Error, "CMainFrame::OnCreate") << "WebServer thread create failed";
        throw;
    }
}

WebServerWorker::~WebServerWorker() {
    // thread_ is declared last and so destroyed first: its future blocks until run() returns,
    // while server_ still exists.
    server_.stop();
}

bool WebServerWorker::stop(std::chrono::milliseconds patience) {
    server_.stop();
    // After false the thread still runs, and the destructor waits for it without limit.
    return thread_.wait_for(patience) == std::future_status::ready;
}

// The base port, where pages look first, gets two tries.
void WebServerWorker::listen() {
    const int base = basePort();
    bool listening = server_.create(base);
    for (int i = 0; i < kPortCount && !listening; ++i) {
        listening = server_.create(base + kPortStep * i);
    }
    if (!listening) {
        std::string text = platform::printfFormat("no port is free from %d to %d in steps of %d",
                                                  base, base + kPortSpan, kPortStep);
        text += heldBy(base);
        LogRecord(LogLevel::Error, "WebServerWorker::listen") << text;
        throw std::runtime_error(text);
    }
    port_ = server_.port();
}

}  // namespace agent
