#include "platform/http.h"

#include <curl/curl.h>

#include "platform/c_handle.h"
#include "platform/code_page.h"
#include "platform/outside_wait.h"

namespace platform::http {
namespace {

using HeaderList = CHandle<curl_slist, curl_slist_free_all>;

bool startCurl() {
    static const bool started = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
    return started;
}

bool isSecure(std::string_view url) {
    return equalsIgnoringCase(url.substr(0, 6), "https:");
}

Failure failureOf(CURLcode code) {
    switch (code) {
        case CURLE_OK:
            return Failure::None;
        case CURLE_FAILED_INIT:
            return Failure::NoSession;
        case CURLE_URL_MALFORMAT:
            return Failure::BadUrl;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return Failure::Unresolved;
        case CURLE_COULDNT_CONNECT:
            return Failure::NoConnection;
        case CURLE_OPERATION_TIMEDOUT:
            return Failure::TimedOut;
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
            return Failure::Cut;
        case CURLE_SEND_ERROR:
            return Failure::SendFailed;
        case CURLE_RECV_ERROR:
            return Failure::ReceiveFailed;
        case CURLE_FILESIZE_EXCEEDED:
            return Failure::TooLarge;
        case CURLE_TOO_MANY_REDIRECTS:
            return Failure::Redirect;
        default:
            return Failure::Other;
    }
}

}  // namespace

struct Session::Handle {
    CHandle<CURL, curl_easy_cleanup> curl;
};

namespace {

/// The state of one exchange, which libcurl's callbacks reach.
class Exchange {
public:
    Exchange(CURL* curl, const Request& request, const Sink& sink)
        : curl_(curl), request_(request), sink_(sink) {}

    Outcome run() {
        configure();
        const CURLcode code = [&] {
            const OutsideWait waiting;
            return curl_easy_perform(curl_);
        }();
        outcome_.code = code;
        outcome_.text = code == CURLE_OK ? "" : curl_easy_strerror(code);
        outcome_.head = head();
        long systemError = 0;
        curl_easy_getinfo(curl_, CURLINFO_OS_ERRNO, &systemError);
        outcome_.systemError = static_cast<int>(systemError);
        curl_off_t connectTime = 0;
        curl_easy_getinfo(curl_, CURLINFO_CONNECT_TIME_T, &connectTime);
        long requestSize = 0;
        curl_easy_getinfo(curl_, CURLINFO_REQUEST_SIZE, &requestSize);
        outcome_.connected = connectTime > 0 || requestSize > 0 || outcome_.head.status != 0;
        outcome_.failure = failure_ != Failure::None ? failure_ : failureOf(code);
        long redirects = 0;
        curl_easy_getinfo(curl_, CURLINFO_REDIRECT_COUNT, &redirects);
        if (code == CURLE_UNSUPPORTED_PROTOCOL && redirects > 0) {
            outcome_.failure = Failure::Redirect;
        }
        curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
        return std::move(outcome_);
    }

private:
    void set(CURLoption option, auto value) { curl_easy_setopt(curl_, option, value); }

    void configure() {
        const Limits& limits = request_.limits;
        set(CURLOPT_URL, request_.url.c_str());
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        set(CURLOPT_REDIR_PROTOCOLS_STR, isSecure(request_.url) ? "https" : "http,https");
        set(CURLOPT_FOLLOWLOCATION, limits.redirects > 0 ? 1L : 0L);
        set(CURLOPT_MAXREDIRS, limits.redirects);
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connect.count()));
        set(CURLOPT_TIMEOUT, static_cast<long>(limits.exchange.count()));
        if (limits.stall.count() > 0) {
            set(CURLOPT_LOW_SPEED_LIMIT, limits.stallBytesPerSecond);
            set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stall.count()));
        }
        if (limits.refuseLargerAnnouncement && !limits.streamed) {
            set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.largestBody));
        }
        set(CURLOPT_SSL_VERIFYPEER, 1L);
        set(CURLOPT_SSL_VERIFYHOST, 2L);
        set(CURLOPT_VERBOSE, request_.verbose ? 1L : 0L);
        if (!request_.caFile.empty()) {
            set(CURLOPT_CAINFO, request_.caFile.c_str());
        }
        if (!request_.target.empty()) {
            set(CURLOPT_REQUEST_TARGET, request_.target.c_str());
        }
        if (!request_.userAgent.empty()) {
            set(CURLOPT_USERAGENT, request_.userAgent.c_str());
        }
        if (!request_.referer.empty()) {
            set(CURLOPT_REFERER, request_.referer.c_str());
        }
        if (request_.http10) {
            set(CURLOPT_HTTP_VERSION, long{CURL_HTTP_VERSION_1_0});
        }
        if (request_.proxy) {
            set(CURLOPT_PROXY, request_.proxy->c_str());
            set(CURLOPT_PROXYTYPE, request_.proxyType);
        }
        offer(request_.serverLogin, CURLOPT_HTTPAUTH, CURLOPT_USERNAME, CURLOPT_PASSWORD);
        offer(request_.proxyLogin, CURLOPT_PROXYAUTH, CURLOPT_PROXYUSERNAME, CURLOPT_PROXYPASSWORD);
        if (request_.body) {
            set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body->size()));
            set(CURLOPT_POSTFIELDS, request_.body->empty() ? "" : request_.body->data());
        }
        for (const std::string& line : request_.headers) {
            curl_slist* longer = curl_slist_append(headers_.get(), line.c_str());
            if (!headers_) {
                headers_.reset(longer);
            }
        }
        set(CURLOPT_HTTPHEADER, headers_.get());
        set(CURLOPT_HEADERFUNCTION, onHeader);
        set(CURLOPT_HEADERDATA, this);
        set(CURLOPT_WRITEFUNCTION, onBody);
        set(CURLOPT_WRITEDATA, this);
        set(CURLOPT_PREREQFUNCTION, beforeEachRequest);
        set(CURLOPT_PREREQDATA, this);
        if (request_.proceed) {
            set(CURLOPT_XFERINFOFUNCTION, onProgress);
            set(CURLOPT_XFERINFODATA, this);
            set(CURLOPT_NOPROGRESS, 0L);
        }
    }

    void offer(const std::optional<Login>& login, CURLoption schemes, CURLoption user,
               CURLoption password) {
        if (login) {
            set(schemes, login->anyScheme ? CURLAUTH_ANY : CURLAUTH_BASIC);
            set(user, login->user.c_str());
            set(password, login->password.c_str());
        }
    }

    Head head() const {
        Head head;
        curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &head.status);
        curl_off_t size = -1;
        curl_easy_getinfo(curl_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
        head.announcedSize = size;
        return head;
    }

    static size_t onHeader(char* data, size_t, size_t size, void* context) noexcept {
        auto& self = *static_cast<Exchange*>(context);
        const std::string_view line(data, size);
        // Each reply of a redirect or a login starts a block of its own.
        if (line.starts_with("HTTP/")) {
            self.outcome_.headers.clear();
        }
        self.outcome_.headers += line;
        return size;
    }

    static size_t onBody(char* data, size_t, size_t size, void* context) noexcept {
        auto& self = *static_cast<Exchange*>(context);
        self.outcome_.received += static_cast<int64_t>(size);
        if (!self.request_.limits.streamed &&
            self.outcome_.received > self.request_.limits.largestBody) {
            self.failure_ = Failure::TooLarge;
            return 0;
        }
        try {
            if (self.sink_(self.head(), asBytes({data, size}))) {
                return size;
            }
        } catch (...) {
        }
        self.failure_ = Failure::Stopped;
        return 0;
    }

    static int onProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept {
        auto& self = *static_cast<Exchange*>(context);
        if (self.request_.proceed(self.head())) {
            return 0;
        }
        self.failure_ = Failure::Stopped;
        return 1;
    }

    // Once a hop was secure, a plain one would show the request and take an unchecked reply.
    static int beforeEachRequest(void* context, char*, char*, int, int) noexcept {
        auto& self = *static_cast<Exchange*>(context);
        const char* url = nullptr;
        curl_easy_getinfo(self.curl_, CURLINFO_EFFECTIVE_URL, &url);
        const bool secure = url != nullptr && isSecure(url);
        if (self.wasSecure_ && !secure) {
            self.failure_ = Failure::Redirect;
            return CURL_PREREQFUNC_ABORT;
        }
        self.wasSecure_ = self.wasSecure_ || secure;
        return CURL_PREREQFUNC_OK;
    }

    CURL* curl_;
    const Request& request_;
    const Sink& sink_;
    HeaderList headers_;
    Outcome outcome_;
    Failure failure_ = Failure::None;
    bool wasSecure_ = false;
};

}  // namespace

Session::Session() : handle_(std::make_unique<Handle>()) {
    if (startCurl()) {
        handle_->curl.reset(curl_easy_init());
    }
}

Session::~Session() = default;

bool Session::isOpen() const {
    return static_cast<bool>(handle_->curl);
}

Outcome Session::exchange(const Request& request, const Sink& sink) {
    if (!isOpen()) {
        return {.failure = Failure::NoSession,
                .code = CURLE_FAILED_INIT,
                .text = curl_easy_strerror(CURLE_FAILED_INIT)};
    }
    // Forgets the options of the request before, but not its cookies or its connection.
    curl_easy_reset(handle_->curl.get());
    return Exchange(handle_->curl.get(), request, sink).run();
}

Outcome Session::exchange(const Request& request, Bytes& body) {
    body.clear();
    return exchange(request, [&](const Head&, ByteView chunk) {
        body.insert(body.end(), chunk.begin(), chunk.end());
        return true;
    });
}

// Through the cookie list: libcurl keeps the names given as cookie files until the handle ends
// and loses them at the next reset.
void Session::startCookies() {
    if (isOpen()) {
        curl_easy_setopt(handle_->curl.get(), CURLOPT_COOKIELIST, "");
    }
}

void Session::addCookie(const std::string& line) {
    if (isOpen()) {
        curl_easy_setopt(handle_->curl.get(), CURLOPT_COOKIELIST, line.c_str());
    }
}

std::vector<std::string> Session::cookies() const {
    std::vector<std::string> lines;
    curl_slist* received = nullptr;
    if (isOpen()) {
        curl_easy_getinfo(handle_->curl.get(), CURLINFO_COOKIELIST, &received);
    }
    const HeaderList owned(received);
    for (const curl_slist* cookie = received; cookie != nullptr; cookie = cookie->next) {
        lines.emplace_back(cookie->data);
    }
    return lines;
}

std::string codeText(int code) {
    return curl_easy_strerror(static_cast<CURLcode>(code));
}

std::string urlOf(const std::string& host, int port, const std::string& path) {
    const CHandle<CURLU, curl_url_cleanup> url(curl_url());
    const std::string target = (path.starts_with('/') ? "http://host" : "http://host/") + path;
    char* text = nullptr;
    const bool valid = url && !host.empty() &&
                       !curl_url_set(url.get(), CURLUPART_URL, target.c_str(),
                                     CURLU_ALLOW_SPACE | CURLU_URLENCODE) &&
                       !curl_url_set(url.get(), CURLUPART_HOST, host.c_str(), 0) &&
                       !curl_url_set(url.get(), CURLUPART_PORT, std::to_string(port).c_str(), 0) &&
                       !curl_url_get(url.get(), CURLUPART_URL, &text, 0);
    const CHandle<char, curl_free> owned(text);
    return valid ? std::string(text) : "";
}

}  // namespace platform::http
