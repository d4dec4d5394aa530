// The HTTP/1.0 POST of OCSP and time stamps: no proxy, no redirect, no look at the status line.
#pragma once

#include <string>
#include <vector>

#include "keystead/cltk/api_call.h"

namespace keystead::cltk {

struct PostErrors {
    int connect;
    int send;
    int receive;
    const char* serverName;  // For the text of a time-out.
};

struct Post {
    std::string host;
    int port = 0;
    // For the connection and for the whole exchange, which may not take longer.
    int seconds = 0;
    std::string target;
    // Every header line, in the order sent; no other is added.
    std::vector<std::string> headers;
};

// The reply's body, of at most 16 MiB. Throws ApiError.
platform::Bytes postRequest(const Post& post, ByteView body, const PostErrors& errors);

}  // namespace keystead::cltk
