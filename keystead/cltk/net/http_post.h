// The hand-made HTTP/1.0 exchange of OCSP and time stamps: no proxy, no look at the status line.
#pragma once

#include <string>

#include "keystead/cltk/api_call.h"
#include "keystead/cltk/net/tcp_socket.h"

namespace keystead::cltk {

struct PostErrors {
    int connect;
    int send;
    int receive;
    const char* serverName;  // For the text of a time-out.
};

// The reply's body. Throws ApiError.
inline platform::Bytes postOverTcp(const std::string& host, int port, int seconds,
                                   std::string_view header, ByteView body,
                                   const PostErrors& errors) {
    CTcpSocket socket;
    socket.SetTimeOut(seconds);
    if (socket.Connect(host, port) != 0) {
        throw ApiError::filled(errors.connect, host, port, socket.GetErrorText());
    }
    if (socket.SendAll(ByteString(header).append(body)) != 0) {
        throw ApiError::filled(errors.send, socket.GetErrorText());
    }
    platform::Bytes reply;
    const int result = socket.ReceiveHttpBody(reply);
    if (result == TCP_TIME_OUT) {
        throw ApiError::filled(kErrServerTimeOut, errors.serverName);
    }
    if (result != 0) {
        throw ApiError::filled(errors.receive, socket.GetErrorText());
    }
    return reply;
}

}  // namespace keystead::cltk
