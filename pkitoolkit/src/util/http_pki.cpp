#include "pkitoolkit/src/util/http_pki.h"

#include <cstdlib>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "pkitoolkit/src/util/file_util.h"
#include "pkitoolkit/src/util/qt_text.h"
#include "pkitoolkit/src/util/util.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/http.h"
#include "platform/paths.h"

using namespace pkitoolkit;

namespace {

constinit const Logger kLog{"HttpPki"};

constexpr long kStatusOk = 200;
constexpr long kMaxRedirects = 30;
// Without a time-out of the caller's, a server that stops sending for this long ends the
// exchange, so that a silent one cannot hold its caller for ever; a slow one may take its time.
constexpr std::chrono::seconds kLongestSilence{60};
// libcurl's codes that `getErrorInfo` reports for a request that ended before its transfer began,
// and for a file that could not be stored.
constexpr int kNotPerformed = 16;
constexpr int kWriteError = 23;
constexpr int kHttpProxy = 0;
constexpr char kCookieFile[] = "cmpCookie";

// By content type.
constexpr const char* kMediaTypes[] = {
    "",
    "application/timestamp-query",
    "application/ocsp-request",
    "application/dvcs-request",
    "application/pkixcmp",
    "application/x-www-form-urlencoded",
};

bool environmentNamesProxyFor(std::string_view url) {
    const auto isSet = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    const bool secure = platform::equalsIgnoringCase(url.substr(0, 6), "https:");
    return isSet("all_proxy") || isSet("ALL_PROXY") ||
           (secure ? isSet("https_proxy") || isSet("HTTPS_PROXY") : isSet("http_proxy"));
}

// "user:password", as the toolkit's callers give it.
std::optional<platform::http::Login> basicLogin(const ByteArray& credentials) {
    if (credentials.isEmpty()) {
        return std::nullopt;
    }
    const std::string_view text = credentials.text();
    const size_t colon = text.find(':');
    return platform::http::Login{std::string(text.substr(0, colon)),
                                 colon == std::string_view::npos ? "" : text.substr(colon + 1),
                                 false};
}

}  // namespace

struct HttpPki::Session {
    platform::http::Session http;
    std::string userAgent = "Mozilla/4.0 (compatible;MSIE 6.0; Windows NT 5.1)";
    ByteArray credentials;
    bool useProxy = false;
    std::string proxyHost;
    ByteArray proxyCredentials;
    long proxyType = kHttpProxy;
    bool verbose = false;
    bool isCmp = false;
    long timeoutSeconds = 0;

    std::vector<std::string> headerLines;
    bool loggedIn = false;
    int lastResult = 0;
    long lastStatus = kStatusOk;

    platform::http::Request requestTo(ContentType type, const std::string& url) {
        platform::http::Request request;
        request.url = url;
        request.userAgent = userAgent;
        request.verbose = verbose;
        request.headers = headerLines;
        request.serverLogin = basicLogin(credentials);
        request.proxyLogin = basicLogin(proxyCredentials);
        // A server that announces too much and sends less keeps the code of a cut reply.
        request.limits = {.exchange = std::chrono::seconds(timeoutSeconds),
                          .stall = timeoutSeconds == 0 ? kLongestSilence : std::chrono::seconds(0),
                          .refuseLargerAnnouncement = false,
                          .redirects = kMaxRedirects};
        if (const char* bundle = secure_getenv("SSL_CERT_FILE")) {
            request.caFile = bundle;
        }
        if (useProxy && !proxyHost.empty() && !environmentNamesProxyFor(url)) {
            request.proxy = proxyHost;
            request.proxyType = proxyType;
        }
        if (isCmp) {
            request.referer = url + "/auth/login";
        }
        if (isCmp && type == HttpContentType::kForm) {
            request.url += "/auth/login_check";
            http.startCookies();
            loggedIn = true;
        } else if (isCmp && type == HttpContentType::kCmp) {
            request.url += "/cmp";
            loadStoredCookies();
        }
        return request;
    }

    void loadStoredCookies() {
        http.startCookies();
        const auto stored = platform::readFile(kCookieFile);
        std::istringstream lines{std::string(platform::asText(stored.value_or(platform::Bytes())))};
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && (line[0] != '#' || line.starts_with("#HttpOnly_"))) {
                http.addCookie(line);
            }
        }
    }

    bool perform(const platform::http::Request& request, const platform::http::Sink& sink) {
        const auto outcome = http.exchange(request, sink);
        lastResult = outcome.code;
        if (outcome.ok()) {
            lastStatus = outcome.head.status;
        }
        return outcome.ok() && lastStatus == kStatusOk;
    }

    // Not left to libcurl, which would make the file readable by everyone.
    void storeCookies() const {
        ByteArray jar("# Netscape HTTP Cookie File\n");
        for (const std::string& cookie : http.cookies()) {
            (jar += cookie.c_str()) += "\n";
        }
        if (const auto error = platform::writeFile(kCookieFile, jar, platform::Access::OwnerOnly)) {
            kLog.error(error.message());
        }
    }
};

HttpPki::HttpPki() : LogUtil(kLog), session_(std::make_unique<Session>()) {
    if (!session_->http.isOpen()) {
        errorText_ = "curl_easy_init() failed";
        kLog.error(std::string("error : ") + errorText_.c_str());
    }
}

HttpPki::~HttpPki() {
    if (session_->loggedIn) {
        session_->storeCookies();
    }
}

void HttpPki::setUserAuthInfo(const char* user, const char* password) {
    if (user != nullptr && password != nullptr) {
        session_->credentials = ByteArray(user) + ":" + password;
    }
}

void HttpPki::setUserAgent(const char* userAgent) {
    session_->userAgent = userAgent != nullptr ? userAgent : "";
}

void HttpPki::setContentType(ContentType type) {
    session_->headerLines.clear();
    if (type != HttpContentType::kNone) {
        const bool known = type > 0 && type < std::ssize(kMediaTypes);
        session_->headerLines = {std::string("Content-Type: ") + kMediaTypes[known ? type : 0]};
    }
}

void HttpPki::setContentType(const char* headerText) {
    session_->headerLines = {headerText != nullptr ? headerText : ""};
}

void HttpPki::setProxyInfo(bool enabled, const char* host, const char* credentials,
                           unsigned int type) {
    session_->useProxy = enabled;
    session_->proxyHost = host != nullptr ? host : "";
    session_->proxyCredentials.assign(ByteArray(credentials));
    session_->proxyType = type;
}

void HttpPki::setVerbose(bool on) {
    session_->verbose = on;
}

void HttpPki::setIsCMP(bool on) {
    session_->isCmp = on;
}

void HttpPki::setTimeout(unsigned int seconds) {
    session_->timeoutSeconds = seconds;
}

bool HttpPki::request(ContentType type, TransferEncoding encoding, const char* url,
                      const ByteArray* body, ByteArray* out, const char* outPath) {
    if (!session_->http.isOpen()) {
        return false;
    }
    const ByteArray content = prepareBody(type, encoding, body);
    session_->lastResult = kNotPerformed;
    if (out == nullptr && outPath == nullptr) {
        errorText_.assign("HTTP 연결에 사용할 출력 버퍼와 파일 저장 경로가 모두 NULL입니다."_ko);
        kLog.error(errorText_.text());
        return false;
    }
    auto request = session_->requestTo(type, url != nullptr ? url : "");
    if (!content.isEmpty()) {
        request.body = content.text();
    }
    return out != nullptr ? receiveInto(request, *out) : receiveIntoFile(request, outPath);
}

bool HttpPki::requestFile(ContentType type, TransferEncoding encoding, const char* url,
                          const char* bodyPath, ByteArray* out, const char* outPath) {
    ByteArray body;
    if (bodyPath != nullptr) {
        FileUtil::load(bodyPath, &body);
    }
    return request(type, encoding, url, bodyPath != nullptr ? &body : nullptr, out, outPath);
}

bool HttpPki::download(const char* url, ByteArray* out) {
    return request(HttpContentType::kNone, HttpContentType::kBinary, url, nullptr, out);
}

bool HttpPki::downloadFile(const char* url, const char* path) {
    return request(HttpContentType::kNone, HttpContentType::kBinary, url, nullptr, nullptr, path);
}

const char* HttpPki::getErrorInfo(ByteArray* text, int* code) {
    const int result = session_->lastResult;
    const int number = result != 0 ? result : static_cast<int>(session_->lastStatus);
    if (result != 0) {
        errorText_.format("HTTP Return Code(%d), %s", number,
                          platform::http::codeText(result).c_str());
    } else if (number != kStatusOk) {
        errorText_.format("HTTP Return Code(%d)", number);
    } else {
        kLog.warn(
            "200 ok 일 경우 상위의 프로토콜(CMP, TSA, OCSP등) 오류이므로 errString 에 "
            "http_return_code_ 를 설정할 수 없습니다. 기존의 에러메세지가 사라져 버립니다."_ko);
    }
    if (code != nullptr) {
        *code = number;
    }
    if (text != nullptr) {
        *text = errorText_;
    }
    return errorText_.c_str();
}

ByteArray HttpPki::prepareBody(ContentType type, TransferEncoding encoding, const ByteArray* body) {
    setContentType(type);
    ByteArray content;
    if (body == nullptr) {
        return content;
    }
    if (encoding == HttpContentType::kBinary) {
        content = *body;
    } else if (encoding == HttpContentType::kBase64) {
        ByteArray::Base64Encode(*body, &content);
        session_->headerLines.emplace_back("Content-Transfer-Encoding: base64");
    }
    if (type == HttpContentType::kCmp) {
        session_->headerLines.push_back("Proxy-Client-IP: " +
                                        Util::getLocalIpv4Address().toStdString());
    }
    return content;
}

bool HttpPki::receiveInto(const platform::http::Request& request, ByteArray& out) {
    return session_->perform(request, [&](const platform::http::Head&, platform::ByteView block) {
        try {
            out.append(block.data(), static_cast<unsigned>(block.size()));
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    });
}

bool HttpPki::receiveIntoFile(const platform::http::Request& request, const char* path) {
    platform::StagedFile file(platform::nativePath(path), platform::Access::Everyone);
    if (file.error()) {
        errorText_.assign(
            platform::printfFormat("'%s'를 쓰기 모드로 여는데 실패하였습니다."_ko, path));
        kLog.debug("cannot open the file to write: " + std::string(errorText_.c_str()));
        return false;
    }
    const bool received = session_->perform(
        request,
        [&](const platform::http::Head&, platform::ByteView block) { return !file.write(block); });
    if (!received) {
        return false;
    }
    if (file.commit()) {
        session_->lastResult = kWriteError;
    }
    return session_->lastResult == 0;
}
