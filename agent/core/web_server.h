// The agent's HTTPS endpoint: it answers the CORS preflight and the special paths itself and hands
// every other request to the dispatcher, all on the thread that calls run(). A command that runs
// at once runs on its module instance's own thread, and its answer is sent when it is done.
#pragma once

#include <cstdint>
#include <string>

#include "agent/core/https_server.h"
#include "agent/core/idle_time_checker.h"
#include "agent/core/request_handler.h"
#include "common/tls_credentials.h"

namespace agent {

class WebServer {
public:
    /// Both must outlive the endpoint.
    WebServer(handler::RequestHandler& dispatcher, IdleTimeChecker& idleClock);

    /// Throws std::runtime_error when the TLS library refuses the credentials.
    void useServerCertificate(const common::TlsCredentials& credentials);

    /// Starts listening. False when the port cannot be had.
    [[nodiscard]] bool create(std::uint16_t port);
    [[nodiscard]] std::uint16_t port() const { return server_.port(); }

    /// Serves until stop() is called, from any thread.
    void run() { server_.run(); }
    void stop() { server_.stop(); }

    /// `reply` is called on the serving thread, at once or when the request's command is done.
    void processRequest(HttpRequest request, HttpsServer::Reply reply);
    /// The same, waiting for the command on the calling thread.
    HttpReply processRequest(HttpRequest request);

private:
    using Resume = handler::RequestHandler::Resume;

    // The reply is moved along, not copied: each copy of it would take room of its own.
    void processRequest(HttpRequest request, const Resume& resume, HttpsServer::Reply reply);
    [[nodiscard]] HttpReply handleCaCert() const;
    void handleJson(HttpRequest http, bool secureChannelPath, const Resume& resume,
                    HttpsServer::Reply reply);

    handler::RequestHandler& dispatcher_;
    IdleTimeChecker& idleClock_;
    std::string caCertificate_;
    HttpsServer server_;
};

}  // namespace agent
