#pragma once

#include <string>
#include <string_view>

namespace keystead {

/// Makes plain HTTP requests. When a server or proxy wants a login, the user is asked for it.
class CHttpClient {
public:
    /// Stands for "no body", "no extra headers" and "the proxy of the environment".
    static constexpr const char* kNone = "NULL";
    static constexpr int kDefaultTimeOut = 60;

    enum Result {
        kSuccess = 0,
        kOpenFailed = 1,
        kBadRequest = 3,
        kSendFailed = 4,
        kStatusNotOk = 6,
        kReadFailed = 8,
    };

    /// How long a peer may stay silent, or nearly so.
    void SetTimeOut(int seconds) { seconds_ = seconds; }

    /// A GET without a body, else a POST with the CR LF separated headers. The proxy is kNone,
    /// "DIRECT" or an address. Returns a Result; kSuccess means status 200 and a complete body.
    int SendRequest(const std::string& server, int port, const std::string& path,
                    const std::string& proxy = kNone, std::string_view body = kNone,
                    const std::string& headers = kNone);

    /// The reply's body, or after a failure the error text.
    const std::string& body() const { return body_; }
    int status() const { return status_; }

private:
    int seconds_ = kDefaultTimeOut;
    std::string body_;
    int status_ = 0;
};

}  // namespace keystead
