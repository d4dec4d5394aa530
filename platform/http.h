// The one HTTP client of the suite, over libcurl. One request at a time on a Session, which keeps
// its cookies and its connection between requests. Each exchange has a deadline to connect and
// one for the whole exchange, so that a server that never answers or trickles cannot hold its
// caller; a body larger than the caller's bound is refused as it arrives, never read whole first.
// A redirect is followed only as far as the request allows, and never from https to http.
// Failures are results, never exceptions.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "platform/secret.h"

namespace platform::http {

/// The bound of every answer's body that is kept in memory: it holds the largest revocation lists
/// that authorities publish.
inline constexpr int64_t kLargestBody = int64_t{64} << 20;

/// Zero seconds is "no limit" for each.
struct Limits {
    std::chrono::seconds connect{0};
    std::chrono::seconds exchange{0};
    /// A transfer slower than `stallBytesPerSecond` for `stall` seconds ends as a time-out.
    std::chrono::seconds stall{0};
    long stallBytesPerSecond = 1;
    int64_t largestBody = kLargestBody;
    /// The sink writes the body away as it arrives, to a file, so that no bound holds for it.
    bool streamed = false;
    /// Refuses a larger announced body before any of it is read; otherwise the body is read until
    /// it passes the bound or ends.
    bool refuseLargerAnnouncement = true;
    long redirects = 0;
};

struct Login {
    std::string user;
    SecretString password;
    /// Otherwise only Basic.
    bool anyScheme = true;
};

/// What is known of the reply: nothing before its header has come.
struct Head {
    long status = 0;
    /// -1 when the server did not announce it.
    int64_t announcedSize = -1;
};

struct Request {
    std::string url;
    /// Else the path of the URL. Sent as given, so that no byte of it is re-encoded.
    std::string target;
    /// A POST when there is one, else a GET.
    std::optional<std::string_view> body;
    /// "Name: value" lines, sent in this order after the request line and those below. "Name:"
    /// keeps libcurl from sending a header of its own by that name.
    std::vector<std::string> headers;
    std::string userAgent;
    std::string referer;
    bool http10 = false;
    /// None: the one that the environment names; "": a direct connection.
    std::optional<std::string> proxy;
    /// 0 for HTTP, 5 for SOCKS5.
    long proxyType = 0;
    std::optional<Login> serverLogin;
    std::optional<Login> proxyLogin;
    /// Else the system's CA certificates.
    std::string caFile;
    bool verbose = false;
    Limits limits;
    /// Asked now and then while the transfer runs, with what is known of the reply so far; false
    /// stops it.
    std::function<bool(const Head&)> proceed;
};

/// Receives the final reply's body as it arrives; false stops the transfer.
using Sink = std::function<bool(const Head&, ByteView)>;

enum class Failure {
    None,
    NoSession,
    BadUrl,
    Unresolved,
    NoConnection,
    TimedOut,
    /// The server closed the connection before the whole reply.
    Cut,
    SendFailed,
    ReceiveFailed,
    TooLarge,
    /// A redirect that the request does not allow.
    Redirect,
    /// The sink or `proceed` said stop.
    Stopped,
    Other,
};

struct Outcome {
    Failure failure = Failure::None;
    /// libcurl's code and its text, for the callers whose error texts show them.
    int code = 0;
    std::string text;
    /// The errno of a failed connect, send or receive, where there was one.
    int systemError = 0;
    /// Whether a connection to the server (or its proxy) was made.
    bool connected = false;
    Head head;
    /// The raw header block of the final reply.
    std::string headers;
    int64_t received = 0;

    bool ok() const { return failure == Failure::None; }
};

class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    /// False when libcurl could not be started; every exchange then fails with NoSession.
    bool isOpen() const;

    Outcome exchange(const Request& request, const Sink& sink);

    /// The body of a reply of any status, in memory; `body` is replaced.
    Outcome exchange(const Request& request, Bytes& body);

    /// Cookies in the lines of a Netscape cookie file. Adding the first starts the session's cookie
    /// engine, which then also keeps what servers set.
    void startCookies();
    void addCookie(const std::string& line);
    std::vector<std::string> cookies() const;

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
};

/// libcurl's text for one of its codes.
std::string codeText(int code);

/// "http://host:port/path" with the host and port set apart from the path, so that no text in one
/// can change the other; the path is percent-encoded where it must be. Empty when it cannot be
/// made.
std::string urlOf(const std::string& host, int port, const std::string& path);

}  // namespace platform::http
