#include "keystead/cltk/net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <sstream>

#include "keystead/support/dialogs.h"
#include "platform/c_handle.h"
#include "platform/code_page.h"
#include "platform/format.h"

namespace keystead {
namespace {

using Curl = platform::CHandle<CURL, curl_easy_cleanup>;
using HeaderList = platform::CHandle<curl_slist, curl_slist_free_all>;

constexpr const char* kUserAgent = "Mozilla/4.0 (compatible; MSIE 5.01; Windows NT 5.0)";
constexpr size_t kLargestBody = 64 << 20;
constexpr long kSlowestBytesPerSecond = 1024;
constexpr long kMostRedirections = 10;
constexpr int kMostLogins = 5;
constexpr int kOk = 200;
constexpr int kUnauthorized = 401;
constexpr int kProxyAuthenticationRequired = 407;

std::string errorText(CURLcode code) {
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return "[12002]The request has timed out.";
        case CURLE_URL_MALFORMAT:
            return "[12005]The URL is invalid.";
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return "[12007]The server name could not be resolved.";
        case CURLE_COULDNT_CONNECT:
            return "[12029]The attempt to connect to the server failed.";
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
            return "[12030]The connection with the server has been terminated.";
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
            return "[12031]The connection with the server has been reset.";
        default:
            return platform::printfFormat("[%d]%s", static_cast<int>(code),
                                          curl_easy_strerror(code));
    }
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

size_t collect(char* data, size_t /*one*/, size_t size, void* target) {
    auto& body = *static_cast<std::string*>(target);
    if (size > kLargestBody - body.size()) {
        return 0;
    }
    body.append(data, size);
    return size;
}

/// Headers without a value keep libcurl from adding its own.
HeaderList postHeaders(const std::string& headers) {
    curl_slist* list = curl_slist_append(nullptr, "Expect:");
    std::istringstream lines(headers == CHttpClient::kNone ? "" : headers);
    for (std::string line; std::getline(lines, line);) {
        list = curl_slist_append(list, std::string(platform::trimmed(line)).c_str());
    }
    return HeaderList(curl_slist_append(list, "Content-Type:"));
}

void setUp(CURL* curl, const std::string& url, const std::string& proxy, long seconds) {
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMostRedirections);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT,
                     std::min<long>(seconds, CHttpClient::kDefaultTimeOut));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, kSlowestBytesPerSecond);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, seconds);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kLargestBody));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    if (proxy != CHttpClient::kNone) {
        curl_easy_setopt(curl, CURLOPT_PROXY, proxy == "DIRECT" ? "" : proxy.c_str());
    }
}

/// Whether the status asks for a login and the user gave one.
bool logIn(CURL* curl, const std::string& server, int status) {
    const bool atProxy = status == kProxyAuthenticationRequired;
    if (!atProxy && status != kUnauthorized) {
        return false;
    }
    const auto login = dialogs().askNetworkLogin(server, atProxy);
    if (!login) {
        return false;
    }
    curl_easy_setopt(curl, atProxy ? CURLOPT_PROXYAUTH : CURLOPT_HTTPAUTH, CURLAUTH_ANY);
    curl_easy_setopt(curl, atProxy ? CURLOPT_PROXYUSERNAME : CURLOPT_USERNAME, login->user.c_str());
    curl_easy_setopt(curl, atProxy ? CURLOPT_PROXYPASSWORD : CURLOPT_PASSWORD,
                     login->password.c_str());
    return true;
}

}  // namespace

int CHttpClient::SendRequest(const std::string& server, int port, const std::string& path,
                             const std::string& proxy, std::string_view body,
                             const std::string& headers) {
    const HeaderList headerList = postHeaders(headers);
    const Curl curl(curl_easy_init());
    if (!curl) {
        body_ = errorText(CURLE_FAILED_INIT);
        return kOpenFailed;
    }
    setUp(curl.get(), urlOf(server, port, path), proxy, seconds_);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body_);
    if (body != kNone) {
        curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headerList.get());
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.empty() ? "" : body.data());
    }

    CURLcode code = CURLE_OK;
    int logins = 0;
    do {
        body_.clear();
        code = curl_easy_perform(curl.get());
        long status = 0;
        curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
        status_ = static_cast<int>(status);
    } while (logins++ < kMostLogins && logIn(curl.get(), server, status_));

    if (code != CURLE_OK) {
        body_ = errorText(code);
        if (code == CURLE_URL_MALFORMAT) {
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
