// A single-threaded HTTPS server on 127.0.0.1. Connections are served side by side, requests one
// at a time; a request may be answered later, from another thread, while the server serves the
// others. A client that is malformed, too large or too slow loses only its own connection.
#pragma once

#include <openssl/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <system_error>

#include "agent/core/http.h"

namespace agent {

class HttpsServer {
public:
    /// The answer to one request, called once on the server's thread. Dropped uncalled, it closes
    /// the connection.
    using Reply = std::function<void(HttpReply)>;
    using Handler = std::function<void(HttpRequest, Reply)>;

    explicit HttpsServer(Handler handler);
    ~HttpsServer();

    /// For installing the server's certificate. The server owns it.
    SSL_CTX& tlsContext();

    /// May be called again after a failure. Port 0 asks for any free port.
    [[nodiscard]] std::error_code listen(std::uint16_t port);
    [[nodiscard]] std::uint16_t port() const;

    /// Serves on the calling thread until stop() is called, from any thread.
    void run();
    void stop();

    /// Runs `work` on the serving thread: at once when called there, else soon. Callable from any
    /// thread while the server exists.
    void post(std::function<void()> work);

private:
    class Listener;
    std::unique_ptr<Listener> listener_;
};

}  // namespace agent
