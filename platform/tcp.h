#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <system_error>

#include "platform/descriptor.h"

namespace platform {

/// A TCP client on which every wait ends at a deadline, with std::errc::timed_out. Give a whole
/// message one deadline: then a peer that trickles bytes cannot hold the caller either.
class TcpConnection {
public:
    /// Tries each address of the host. A name that does not resolve gives
    /// std::errc::no_such_device_or_address.
    [[nodiscard]] std::error_code connect(const std::string& host, uint16_t port,
                                          Deadline deadline);

    bool isOpen() const { return static_cast<bool>(socket_); }
    void close() { socket_ = Descriptor(); }

    [[nodiscard]] std::error_code send(ByteView bytes, Deadline deadline);

    /// Waits for at least one byte. A `count` of 0 without an error is the end of the stream.
    [[nodiscard]] std::error_code receiveSome(std::span<uint8_t> buffer, size_t& count,
                                              Deadline deadline);

    /// Appends exactly `size` bytes, growing `out` only as they arrive, so that an announced length
    /// costs nothing. A stream that ends early gives std::errc::connection_aborted.
    [[nodiscard]] std::error_code receive(Bytes& out, size_t size, Deadline deadline);

private:
    Descriptor socket_;
};

}  // namespace platform
