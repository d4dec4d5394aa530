// The agent's HTTPS endpoint: it answers the CORS preflight and the special paths itself and hands
// every other request to the dispatcher, all on the thread that calls run().
#pragma once

#include <cstdint>
#include <string>

#include "agent/core/https_server.h"
#include "agent/core/idle_time_checker.h"
#include "agent/core/request_handler.h"
#include "common/tls_credentials.h"

namespace agent {

class Mongoose {
public:
    /// Both must outlive the endpoint.
    Mongoose(handler::RequestHandler& dispatcher, IdleTimeChecker& idleClock);

    /// Throws std::runtime_error when the TLS library refuses the credentials.
    void useServerCertificate(const common::TlsCredentials& credentials);

    /// Starts listening. False when the port cannot be had.
    [[nodiscard]] bool create(std::uint16_t port);
    [[nodiscard]] std::uint16_t port() const { return server_.port(); }

    /// Serves until stop() is called, from any thread.
    void run() { server_.run(); }
    void stop() { server_.stop(); }

    HttpReply processRequest(const HttpRequest& request);

private:
    [[nodiscard]] HttpReply handleCaCert() const;
    HttpReply handleJson(const HttpRequest& http, bool secureChannelPath);

    handler::RequestHandler& dispatcher_;
    IdleTimeChecker& idleClock_;
    std::string caCertificate_;
    HttpsServer server_;
};

}  // namespace agent
