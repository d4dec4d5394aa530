#include "keystead/cltk/net/tcp_socket.h"

#include <netdb.h>

#include <algorithm>

#include "platform/code_page.h"
#include "platform/format.h"
#include "platform/outside_wait.h"

namespace keystead {
namespace {

using platform::Bytes;

constexpr int kFailed = 1;
constexpr int kHostNotFound = 2;
constexpr int kConnectFailed = 4;
constexpr int kPayloadIncomplete = 3;

constexpr int kLongestConnectSeconds = 21;
constexpr int64_t kLargestReply = 16 << 20;
constexpr size_t kLengthSize = 4;

std::string socketText(const char* function, int code) {
    return platform::printfFormat("<socketlib> fnc=%s,code=0x%x", function, code);
}

}  // namespace

int CTcpSocket::Connect(const std::string& host, int port) {
    // A firewall that drops the attempt must not hold up the caller's retry over HTTP for long.
    const std::chrono::seconds limit(std::min(seconds_, kLongestConnectSeconds));
    const platform::OutsideWait waiting;
    const auto error =
        connection_.connect(host, static_cast<uint16_t>(port), platform::deadlineIn(limit));
    if (error == std::errc::no_such_device_or_address) {
        return fail(kHostNotFound,
                    platform::printfFormat(
                        "Host Name(%s)에 대한 IP 주소를 찾는데 실패하였습니다."_ko, host) +
                        socketText("gethostbyname", HOST_NOT_FOUND));
    }
    return error ? fail(kConnectFailed, socketText("connect", error.value())) : 0;
}

int CTcpSocket::SendAll(platform::ByteView data) {
    const platform::OutsideWait waiting;
    const auto error = connection_.send(data, deadline());
    return error ? fail(kFailed, socketText("send", error.value())) : 0;
}

int CTcpSocket::ReceiveExact(int64_t count, Bytes& out) {
    out.clear();
    if (count < 0 || count > kLargestReply) {
        return fail(kFailed, "The announced length is invalid.");
    }
    const int result = append(static_cast<size_t>(count), out, deadline());
    if (result != 0) {
        out.clear();
    }
    return result;
}

int CTcpSocket::SendCmpMessage(uint8_t ucMsgType, platform::ByteView der) {
    Bytes frame;
    for (const int shift : {24, 16, 8, 0}) {
        frame.push_back(static_cast<uint8_t>((der.size() + 1) >> shift));
    }
    frame.push_back(ucMsgType);
    frame.insert(frame.end(), der.begin(), der.end());
    return SendAll(frame);
}

int CTcpSocket::ReceiveCmpMessage(uint8_t& ucMsgType, Bytes& der) {
    Bytes start;
    if (const int result = ReceiveExact(kLengthSize + 1, start); result != 0) {
        return result;
    }
    int64_t length = 0;
    for (size_t i = 0; i < kLengthSize; ++i) {
        length = length << 8 | start[i];
    }
    ucMsgType = start.back();
    return ReceiveExact(length - 1, der) == 0 ? 0 : kPayloadIncomplete;
}

platform::Deadline CTcpSocket::deadline() const {
    return platform::deadlineIn(std::chrono::seconds(seconds_));
}

int CTcpSocket::append(size_t count, Bytes& out, platform::Deadline deadline) {
    const platform::OutsideWait waiting;
    const auto error = connection_.receive(out, count, deadline);
    if (error == std::errc::timed_out) {
        return fail(TCP_TIME_OUT, "Receive Body TimeOut!!");
    }
    if (error == std::errc::connection_aborted) {
        return fail(kFailed, "The connection closed..");
    }
    return error ? fail(kFailed, socketText("recv", error.value())) : 0;
}

int CTcpSocket::fail(int result, std::string text) {
    errorText_ = std::move(text);
    return result;
}

}  // namespace keystead
