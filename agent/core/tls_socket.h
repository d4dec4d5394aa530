// A server's TLS connection that OpenSSL reads and writes on the socket's own descriptor, so that
// no record passes through a memory buffer pair on its way. Asio only says when the socket is
// ready. It serves as a Beast stream on one thread. The socket is closed through socket(); what
// is pending then ends with operation_aborted, and nothing touches the descriptor again.
#pragma once

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>

namespace agent {

class TlsSocket {
public:
    using executor_type = boost::asio::ip::tcp::socket::executor_type;
    using error_code = boost::system::error_code;

    TlsSocket(boost::asio::ip::tcp::socket socket, SSL_CTX& context);

    executor_type get_executor() { return socket_.get_executor(); }
    boost::asio::ip::tcp::socket& socket() { return socket_; }
    [[nodiscard]] bool isOpen() const { return socket_.is_open(); }

    /// Handler(error_code, bytes read), never called from here. When OpenSSL holds nothing of the
    /// peer's, the socket is waited for before the read: a client sends its next request only
    /// after the answer to the last, so a read at once would mostly find nothing, at the cost of a
    /// system call for each request.
    template <class Buffers, class Handler>
    void async_read_some(const Buffers& buffers, Handler&& handler) {
        const boost::asio::mutable_buffer into = firstBuffer(buffers);
        start(
            [into](SSL* tls, std::size_t& done) {
                return SSL_read_ex(tls, into.data(), into.size(), &done);
            },
            std::forward<Handler>(handler), true, SSL_has_pending(tls_.get()) == 0);
    }

    /// Handler(error_code, 0), never called from here.
    template <class Handler>
    void async_handshake(Handler&& handler) {
        start([](SSL* tls, std::size_t&) { return SSL_accept(tls); },
              std::forward<Handler>(handler), true);
    }

    /// Sends the close alert and waits for the peer's. Handler(error_code, 0), never called from
    /// here.
    template <class Handler>
    void async_shutdown(Handler&& handler) {
        start(
            [](SSL* tls, std::size_t&) {
                const int sent = SSL_shutdown(tls);
                return sent == 0 ? SSL_shutdown(tls) : sent;
            },
            std::forward<Handler>(handler), true);
    }

    /// Writes all of `bytes`, which must stay as they are until the handler. Handler(error_code,
    /// bytes written) is called from here when the socket takes them at once: one call and no
    /// round through the event loop for a reply that fits the socket's buffer.
    template <class Handler>
    void writeAll(std::string_view bytes, Handler&& handler) {
        start(
            [bytes, written = std::size_t{0}](SSL* tls, std::size_t& done) mutable {
                while (written < bytes.size()) {
                    std::size_t part = 0;
                    const int result =
                        SSL_write_ex(tls, bytes.data() + written, bytes.size() - written, &part);
                    if (result <= 0) {
                        return result;
                    }
                    written += part;
                }
                done = written;
                return 1;
            },
            std::forward<Handler>(handler), false);
    }

private:
    enum class Outcome { Done, WantRead, WantWrite, Failed };

    template <class Buffers>
    static boost::asio::mutable_buffer firstBuffer(const Buffers& buffers) {
        for (auto part = boost::asio::buffer_sequence_begin(buffers);
             part != boost::asio::buffer_sequence_end(buffers); ++part) {
            if (boost::asio::mutable_buffer(*part).size() > 0) {
                return *part;
            }
        }
        return {};
    }

    // One attempt of an OpenSSL call on a socket that is still open.
    Outcome attempt(int result, error_code& error);

    template <class Call, class Handler>
    struct Operation {
        TlsSocket* owner;
        Call call;
        Handler handler;

        void operator()(const error_code& waited = {}) {
            if (waited) {
                handler(waited, std::size_t{0});
                return;
            }
            run(true);
        }

        // `inlineDone` says whether a finished call may call the handler from here.
        void run(bool inlineDone) {
            error_code error = boost::asio::error::operation_aborted;
            std::size_t done = 0;
            Outcome outcome = Outcome::Failed;
            if (owner->isOpen()) {
                // Entries that other work of this thread left would read as this call's failure.
                if (ERR_peek_error() != 0) {
                    ERR_clear_error();
                }
                outcome = owner->attempt(call(owner->tls_.get(), done), error);
            }
            switch (outcome) {
                case Outcome::WantRead:
                    owner->socket_.async_wait(boost::asio::socket_base::wait_read,
                                              std::move(*this));
                    return;
                case Outcome::WantWrite:
                    owner->socket_.async_wait(boost::asio::socket_base::wait_write,
                                              std::move(*this));
                    return;
                case Outcome::Done:
                case Outcome::Failed:
                    break;
            }
            if (inlineDone) {
                handler(error, done);
            } else {
                boost::asio::post(owner->socket_.get_executor(),
                                  [handler = std::move(handler), error, done]() mutable {
                                      handler(error, done);
                                  });
            }
        }
    };

    // Waiting first relies on the reactor's looking at the socket as the wait starts: data that
    // came before it ends the wait at once.
    template <class Call, class Handler>
    void start(Call call, Handler&& handler, bool postDone, bool awaitSocket = false) {
        Operation<Call, std::decay_t<Handler>> operation{this, std::move(call),
                                                         std::forward<Handler>(handler)};
        if (awaitSocket && isOpen()) {
            socket_.async_wait(boost::asio::socket_base::wait_read, std::move(operation));
        } else {
            operation.run(!postDone);
        }
    }

    boost::asio::ip::tcp::socket socket_;
    std::unique_ptr<SSL, decltype(&SSL_free)> tls_;
};

}  // namespace agent
