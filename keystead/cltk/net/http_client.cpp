#include "keystead/cltk/net/http_client.h"

#include <algorithm>
#include <sstream>

#include "keystead/support/dialogs.h"
#include "platform/code_page.h"
#include "platform/code_table.h"
#include "platform/format.h"
#include "platform/http.h"
#include "platform/outside_wait.h"

namespace keystead {
namespace {

using platform::http::Failure;
using platform::http::Outcome;

constexpr const char* kUserAgent = "Mozilla/4.0 (compatible; MSIE 5.01; Windows NT 5.0)";
constexpr long kMostRedirections = 10;
constexpr int kMostLogins = 5;
constexpr int kOk = 200;
constexpr int kUnauthorized = 401;
constexpr int kProxyAuthenticationRequired = 407;

std::string errorText(const Outcome& outcome) {
    constexpr auto kTexts = platform::partialCodeTable<platform::CodeText<Failure>>({
        {Failure::TimedOut, "[12002]The request has timed out."},
        {Failure::BadUrl, "[12005]The URL is invalid."},
        {Failure::Unresolved, "[12007]The server name could not be resolved."},
        {Failure::NoConnection, "[12029]The attempt to connect to the server failed."},
        {Failure::Cut, "[12030]The connection with the server has been terminated."},
        {Failure::SendFailed, "[12031]The connection with the server has been reset."},
        {Failure::ReceiveFailed, "[12031]The connection with the server has been reset."},
    });
    if (const auto* row = kTexts.find(outcome.failure)) {
        return row->utf8;
    }
    return platform::printfFormat("[%d]%s", outcome.code, outcome.text);
}

std::string urlOf(const std::string& server, int port, const std::string& path) {
    std::string url = platform::printfFormat("http://%s:%d%s", server, static_cast<uint16_t>(port),
                                             path.starts_with('/') ? "" : "/");
    for (const char letter : path) {
        const auto byte = static_cast<uint8_t>(letter);
        url += byte > ' ' && byte < 0x7F ? std::string(1, letter)
                                         : platform::printfFormat("%%%02X", byte);
    }
    return url;
}

/// Headers without a value keep libcurl from adding its own.
std::vector<std::string> postHeaders(const std::string& headers) {
    std::vector<std::string> lines = {"Expect:"};
    std::istringstream text(headers == CHttpClient::kNone ? "" : headers);
    for (std::string line; std::getline(text, line);) {
        lines.emplace_back(platform::trimmed(line));
    }
    lines.emplace_back("Content-Type:");
    return lines;
}

platform::http::Request requestOf(const std::string& url, const std::string& proxy, int seconds) {
    platform::http::Request request;
    request.url = url;
    request.userAgent = kUserAgent;
    if (proxy != CHttpClient::kNone) {
        request.proxy = proxy == "DIRECT" ? "" : proxy;
    }
    request.limits = {
        .connect = std::chrono::seconds(std::min(seconds, CHttpClient::kDefaultTimeOut)),
        .exchange = std::chrono::seconds(seconds),
        .redirects = kMostRedirections};
    return request;
}

/// Whether the status asks for a login and the user gave one.
bool logIn(platform::http::Request& request, const std::string& server, long status) {
    const bool atProxy = status == kProxyAuthenticationRequired;
    if (!atProxy && status != kUnauthorized) {
        return false;
    }
    // Asked in the middle of a conversation that may have lent its turns, the question has them
    // back, so that it never opens beside another command's dialogs.
    const platform::PlacesBack inTurn;
    const auto login = dialogs().askNetworkLogin(server, atProxy);
    if (!login) {
        return false;
    }
    (atProxy ? request.proxyLogin : request.serverLogin) =
        platform::http::Login{login->user, login->password};
    return true;
}

}  // namespace

int CHttpClient::SendRequest(const std::string& server, int port, const std::string& path,
                             const std::string& proxy, std::string_view body,
                             const std::string& headers) {
    platform::http::Request request = requestOf(urlOf(server, port, path), proxy, seconds_);
    if (body != kNone) {
        request.body = body;
        request.headers = postHeaders(headers);
    }
    platform::http::Session session;
    Outcome outcome;
    int logins = 0;
    do {
        body_.clear();
        outcome = session.exchange(request,
                                   [this](const platform::http::Head&, platform::ByteView chunk) {
                                       body_ += platform::asText(chunk);
                                       return true;
                                   });
        status_ = static_cast<int>(outcome.head.status);
    } while (logins++ < kMostLogins && logIn(request, server, status_));

    if (!outcome.ok()) {
        body_ = errorText(outcome);
        if (outcome.failure == Failure::NoSession) {
            return kOpenFailed;
        }
        if (outcome.failure == Failure::BadUrl) {
            return kBadRequest;
        }
        return status_ == 0 ? kSendFailed : kReadFailed;
    }
    if (status_ != kOk) {
        body_.clear();
        return kStatusNotOk;
    }
    return kSuccess;
}

}  // namespace keystead
