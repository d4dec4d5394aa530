#pragma once

#include <cstdint>
#include <string>

#include "platform/bytes.h"
#include "platform/tcp.h"

namespace keystead {

constexpr int TCP_TIME_OUT = 256;

/// The type of a CMP frame whose payload is the CA's reason for a refusal.
constexpr uint8_t MSG_NAME_ERROR_MSG_REP = 6;

/// The blocking TCP client of CMP's own framing, which is not HTTP. Each operation returns 0, or a
/// small code and leaves its text in GetErrorText(); none lasts longer than the time-out.
class CTcpSocket {
public:
    static constexpr int kDefaultTimeOut = 600;

    void SetTimeOut(int seconds) { seconds_ = seconds; }

    int Connect(const std::string& host, int port);
    void Close() { connection_.close(); }

    int SendAll(platform::ByteView data);

    /// `out` stays empty on failure. A count that no honest peer announces is refused unread.
    int ReceiveExact(int64_t count, platform::Bytes& out);

    /// A frame is a 32-bit big-endian length, the type byte and the payload.
    int SendCmpMessage(uint8_t ucMsgType, platform::ByteView der);

    /// TCP_TIME_OUT means that not even the length and the type arrived.
    int ReceiveCmpMessage(uint8_t& ucMsgType, platform::Bytes& der);

    const std::string& GetErrorText() const { return errorText_; }

private:
    platform::Deadline deadline() const;
    int append(size_t count, platform::Bytes& out, platform::Deadline deadline);
    int fail(int result, std::string text);

    platform::TcpConnection connection_;
    int seconds_ = kDefaultTimeOut;
    std::string errorText_;
};

}  // namespace keystead
