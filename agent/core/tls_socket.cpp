#include "agent/core/tls_socket.h"

#include <boost/asio/ssl/error.hpp>
#include <cerrno>
#include <stdexcept>

namespace agent {

TlsSocket::TlsSocket(boost::asio::ip::tcp::socket socket, SSL_CTX& context)
    : socket_(std::move(socket)), tls_(SSL_new(&context), &SSL_free) {
    if (!tls_ || SSL_set_fd(tls_.get(), socket_.native_handle()) != 1) {
        throw std::runtime_error("cannot make a TLS connection");
    }
    socket_.native_non_blocking(true);
    SSL_set_accept_state(tls_.get());
    // A request is read in one system call, not a record header and then its body.
    SSL_set_read_ahead(tls_.get(), 1);
    // OpenSSL's record buffers, of about 17 KiB each, stay with the connection between requests:
    // there are at most 256 connections, and handed back and taken anew, the buffers cost every
    // request a large malloc and free, some 3,800 instructions of a hashData.
    SSL_set_mode(tls_.get(), SSL_MODE_ENABLE_PARTIAL_WRITE);
}

TlsSocket::Outcome TlsSocket::attempt(int result, error_code& error) {
    if (result > 0) {
        error = {};
        return Outcome::Done;
    }
    const int reason = SSL_get_error(tls_.get(), result);
    const int lastErrno = errno;
    if (reason == SSL_ERROR_WANT_READ) {
        return Outcome::WantRead;
    }
    if (reason == SSL_ERROR_WANT_WRITE) {
        return Outcome::WantWrite;
    }
    const unsigned long queued = ERR_get_error();
    ERR_clear_error();
    if (reason == SSL_ERROR_ZERO_RETURN) {
        error = boost::asio::error::eof;
    } else if (reason == SSL_ERROR_SYSCALL && queued == 0 && lastErrno != 0) {
        error = {lastErrno, boost::asio::error::get_system_category()};
    } else if (queued == 0 || ERR_GET_REASON(queued) == SSL_R_UNEXPECTED_EOF_WHILE_READING) {
        error = boost::asio::ssl::error::stream_truncated;
    } else {
        error = {static_cast<int>(queued), boost::asio::error::get_ssl_category()};
    }
    return Outcome::Failed;
}

}  // namespace agent
