#include "keystead/cltk/net/http_post.h"

#include <netdb.h>

#include <algorithm>
#include <cerrno>

#include "platform/format.h"
#include "platform/http.h"

namespace keystead::cltk {
namespace {

using platform::http::Failure;
using platform::http::Outcome;

constexpr int kLongestConnectSeconds = 21;
// libcurl's own, which the peer has never seen. Before the caller's, so that a Host line of the
// caller's keeps its place.
constexpr const char* kUnsentHeaders[] = {"Host:", "Accept:", "Expect:"};

std::string socketText(const char* function, int code) {
    return platform::printfFormat("<socketlib> fnc=%s,code=0x%x", function, code);
}

[[noreturn]] void fail(const Post& post, const Outcome& outcome, const PostErrors& errors) {
    const auto connectFailure = [&](const std::string& text) {
        return ApiError::filled(errors.connect, post.host, post.port, text);
    };
    switch (outcome.failure) {
        case Failure::Unresolved:
            throw connectFailure(
                platform::printfFormat("Host Name(%s)에 대한 IP 주소를 찾는데 실패하였습니다."_ko,
                                       post.host) +
                socketText("gethostbyname", HOST_NOT_FOUND));
        case Failure::NoConnection:
            throw connectFailure(socketText("connect", outcome.systemError));
        case Failure::TimedOut:
            if (!outcome.connected) {
                throw connectFailure(socketText("connect", ETIMEDOUT));
            }
            throw ApiError::filled(kErrServerTimeOut, errors.serverName);
        case Failure::SendFailed:
            throw ApiError::filled(errors.send, socketText("send", outcome.systemError));
        case Failure::ReceiveFailed:
            throw ApiError::filled(errors.receive, socketText("recv", outcome.systemError));
        case Failure::Cut:
            throw ApiError::filled(errors.receive, "The connection closed..");
        case Failure::TooLarge:
            throw ApiError::filled(errors.receive, "The announced length is invalid.");
        default:
            throw ApiError::filled(errors.receive, outcome.text);
    }
}

}  // namespace

platform::Bytes postRequest(const Post& post, ByteView body, const PostErrors& errors) {
    platform::http::Request request;
    request.url = platform::printfFormat("http://%s:%d/", post.host, post.port);
    request.target = post.target;
    request.http10 = true;
    request.proxy = "";
    request.body = platform::asText(body);
    request.headers.assign(std::begin(kUnsentHeaders), std::end(kUnsentHeaders));
    request.headers.insert(request.headers.end(), post.headers.begin(), post.headers.end());
    request.limits = {
        .connect = std::chrono::seconds(std::min(post.seconds, kLongestConnectSeconds)),
        .exchange = std::chrono::seconds(post.seconds)};
    platform::http::Session session;
    platform::Bytes reply;
    const Outcome outcome = session.exchange(request, reply);
    if (!outcome.ok()) {
        fail(post, outcome, errors);
    }
    return reply;
}

}  // namespace keystead::cltk
