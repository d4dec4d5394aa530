/*
 * Runs a TCP client on a non-blocking socket, where poll-like waits carry the deadline. connect()
 * goes through the host's addresses and keeps the first socket that connects. Sending and
 * receiving share transfer(), which waits, tries the call and waits again if it would block. The
 * deadline is passed on unchanged through these loops, so that partial progress does not extend
 * it.
 */
#include "platform/tcp.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>

#include "platform/c_handle.h"

namespace platform {
namespace {

std::error_code connectSocket(const Descriptor& socket, const addrinfo& address,
                              Deadline deadline) {
    // On a non-blocking socket EINPROGRESS means that the attempt has begun, not that it failed.
    if (connect(socket.get(), address.ai_addr, address.ai_addrlen) != 0 && errno != EINPROGRESS) {
        return lastError();
    }
    if (const auto error = waitUntilReady(socket, POLLOUT, deadline)) {
        return error;
    }
    // A socket becomes writable when the attempt fails as well as when it succeeds; SO_ERROR tells
    // which. An outcome of 0 makes an error_code that tests as false.
    int outcome = 0;
    socklen_t size = sizeof outcome;
    if (getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &outcome, &size) != 0) {
        return lastError();
    }
    return {outcome, std::generic_category()};
}

/// Waits for `events`, then repeats `call` until it neither would block nor was interrupted.
template <typename Call>
std::error_code transfer(const Descriptor& socket, short events, Deadline deadline, size_t& count,
                         Call call) {
    count = 0;
    if (!socket) {
        return make_error_code(std::errc::not_connected);
    }
    for (;;) {
        if (const auto error = waitUntilReady(socket, events, deadline)) {
            return error;
        }
        // 0 counts as success, since recv() reports the end of the stream with it.
        if (const ssize_t result = call(); result >= 0) {
            count = result;
            return {};
        }
        if (errno != EAGAIN && errno != EINTR) {
            return lastError();
        }
    }
}

}  // namespace

std::error_code TcpConnection::connect(const std::string& host, uint16_t port, Deadline deadline) {
    close();
    // Starts as an error because the loop runs only while there is one. After the loop it holds
    // the last address's failure, or nothing on success.
    auto error = make_error_code(std::errc::no_such_device_or_address);
    const addrinfo hints{.ai_flags = AI_NUMERICSERV, .ai_socktype = SOCK_STREAM};
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
        return error;
    }
    const CHandle<addrinfo, freeaddrinfo> addresses(found);
    for (const addrinfo* address = found; address && error; address = address->ai_next) {
        Descriptor candidate(
            socket(address->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        error = candidate ? connectSocket(candidate, *address, deadline) : lastError();
        if (!error) {
            // Only a connected socket is stored, so that isOpen() stays false after a failure.
            socket_ = std::move(candidate);
        }
    }
    return error;
}

std::error_code TcpConnection::send(ByteView bytes, Deadline deadline) {
    std::error_code error;
    // The kernel may take only part: if 4 of 10 bytes go out, the next round sends the other 6. An
    // empty view succeeds without touching the socket.
    for (size_t count = 0; !bytes.empty() && !error; bytes = bytes.subspan(count)) {
        error = transfer(socket_, POLLOUT, deadline, count, [&] {
            // With MSG_NOSIGNAL a connection that the peer has closed gives EPIPE; otherwise
            // SIGPIPE could end the process.
            return ::send(socket_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        });
    }
    return error;
}

std::error_code TcpConnection::receiveSome(std::span<uint8_t> buffer, size_t& count,
                                           Deadline deadline) {
    return transfer(socket_, POLLIN, deadline, count,
                    [&] { return recv(socket_.get(), buffer.data(), buffer.size(), 0); });
}

std::error_code TcpConnection::receive(Bytes& out, size_t size, Deadline deadline) {
    std::array<uint8_t, 16384> buffer;
    for (size_t count = 0; size > 0; size -= count) {
        // Never asks for more than is still missing, so that bytes of a following message stay in
        // the socket. Of 20000 bytes, the first round asks for at most 16384.
        const auto room = std::span(buffer).first(std::min(size, buffer.size()));
        if (const auto error = receiveSome(room, count, deadline)) {
            return error;
        }
        // Without this the loop would not end, as a count of 0 leaves `size` unchanged. What came
        // before stays in `out`.
        if (count == 0) {
            return make_error_code(std::errc::connection_aborted);
        }
        out.insert(out.end(), room.begin(), room.begin() + count);
    }
    return {};
}

}  // namespace platform
