#include "pkitoolkit/src/util/http_pki.h"

#include <curl/curl.h>

#include <cstdlib>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "pkitoolkit/src/util/file_util.h"
#include "pkitoolkit/src/util/qt_text.h"
#include "pkitoolkit/src/util/util.h"
#include "platform/c_handle.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/paths.h"

using namespace pkitoolkit;

namespace {

constinit const Logger kLog{"HttpPki"};

constexpr long kStatusOk = 200;
constexpr long kMaxRedirects = 30;
constexpr size_t kLargestAnswer = size_t{256} << 20;
// What `getErrorInfo` reports for a request that ended before its transfer began.
constexpr auto kNotPerformed = static_cast<CURLcode>(16);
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

using StringList = platform::CHandle<curl_slist, curl_slist_free_all>;

bool startCurl() {
    static const bool started = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
    return started;
}

bool environmentNamesProxyFor(std::string_view url) {
    const auto isSet = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    const bool secure = platform::equalsIgnoringCase(url.substr(0, 6), "https:");
    return isSet("all_proxy") || isSet("ALL_PROXY") ||
           (secure ? isSet("https_proxy") || isSet("HTTPS_PROXY") : isSet("http_proxy"));
}

}  // namespace

struct HttpPki::Session {
    platform::CHandle<CURL, curl_easy_cleanup> handle;
    std::string userAgent = "Mozilla/4.0 (compatible;MSIE 6.0; Windows NT 5.1)";
    ByteArray credentials;
    bool useProxy = false;
    std::string proxyHost;
    ByteArray proxyCredentials;
    long proxyType = CURLPROXY_HTTP;
    bool verbose = false;
    bool isCmp = false;
    long timeoutSeconds = 0;

    std::vector<std::string> headerLines;
    bool loggedIn = false;
    CURLcode lastResult = CURLE_OK;
    long lastStatus = kStatusOk;

    template <class Value>
    void set(CURLoption option, Value value) {
        curl_easy_setopt(handle.get(), option, value);
    }

    void setUpConnection(const std::string& url) {
        // Forgets the options of the request before, but not its cookies or its connection.
        curl_easy_reset(handle.get());
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        set(CURLOPT_FOLLOWLOCATION, 1L);
        set(CURLOPT_MAXREDIRS, kMaxRedirects);
        set(CURLOPT_SSL_VERIFYPEER, 1L);
        set(CURLOPT_SSL_VERIFYHOST, 2L);
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_TIMEOUT, timeoutSeconds);
        set(CURLOPT_VERBOSE, verbose ? 1L : 0L);
        set(CURLOPT_USERAGENT, userAgent.c_str());
        set(CURLOPT_USERPWD, credentials.charData());
        set(CURLOPT_PROXYUSERPWD, proxyCredentials.charData());
        if (const char* bundle = secure_getenv("SSL_CERT_FILE")) {
            set(CURLOPT_CAINFO, bundle);
        }
        if (useProxy && !proxyHost.empty() && !environmentNamesProxyFor(url)) {
            set(CURLOPT_PROXY, proxyHost.c_str());
            set(CURLOPT_PROXYTYPE, proxyType);
        }
    }

    void setTarget(ContentType type, std::string url) {
        if (isCmp) {
            set(CURLOPT_REFERER, (url + "/auth/login").c_str());
        }
        if (isCmp && type == HttpContentType::kForm) {
            url += "/auth/login_check";
            startCookies();
            loggedIn = true;
        } else if (isCmp && type == HttpContentType::kCmp) {
            url += "/cmp";
            loadStoredCookies();
        }
        set(CURLOPT_URL, url.c_str());
    }

    // Through the cookie list: libcurl keeps the names given as cookie files until the handle
    // ends and loses them at the next reset.
    void startCookies() { set(CURLOPT_COOKIELIST, ""); }

    void loadStoredCookies() {
        startCookies();
        const auto stored = platform::readFile(kCookieFile);
        std::istringstream lines{std::string(platform::asText(stored.value_or(platform::Bytes())))};
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && (line[0] != '#' || line.starts_with("#HttpOnly_"))) {
                set(CURLOPT_COOKIELIST, line.c_str());
            }
        }
    }

    bool perform() {
        StringList headers;
        for (const std::string& line : headerLines) {
            curl_slist* longer = curl_slist_append(headers.get(), line.c_str());
            if (longer == nullptr) {
                kLog.debug("goto cleanup : curl_slist_append() failed");
                return false;
            }
            if (!headers) {
                headers.reset(longer);
            }
        }
        set(CURLOPT_HTTPHEADER, headers.get());
        lastResult = curl_easy_perform(handle.get());
        set(CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
        if (lastResult == CURLE_OK) {
            curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &lastStatus);
        }
        return lastResult == CURLE_OK && lastStatus == kStatusOk;
    }

    // Not left to libcurl, which would make the file readable by everyone.
    void storeCookies() const {
        curl_slist* received = nullptr;
        curl_easy_getinfo(handle.get(), CURLINFO_COOKIELIST, &received);
        const StringList cookies(received);
        ByteArray jar("# Netscape HTTP Cookie File\n");
        for (const curl_slist* cookie = received; cookie != nullptr; cookie = cookie->next) {
            (jar += cookie->data) += "\n";
        }
        if (const auto error = platform::writeFile(kCookieFile, jar, platform::Access::OwnerOnly)) {
            kLog.error(error.message());
        }
    }
};

HttpPki::HttpPki() : LogUtil(kLog), session_(std::make_unique<Session>()) {
    session_->handle.reset(startCurl() ? curl_easy_init() : nullptr);
    if (!session_->handle) {
        errorText_ = startCurl() ? "curl_easy_init() failed" : "curl_global_init() failed";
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
    if (!session_->handle) {
        return false;
    }
    const ByteArray content = prepareBody(type, encoding, body);
    session_->lastResult = kNotPerformed;
    if (out == nullptr && outPath == nullptr) {
        errorText_.assign("HTTP 연결에 사용할 출력 버퍼와 파일 저장 경로가 모두 NULL입니다."_ko);
        kLog.error(errorText_.text());
        return false;
    }
    const std::string address = url != nullptr ? url : "";
    session_->setUpConnection(address);
    session_->setTarget(type, address);
    if (!content.isEmpty()) {
        session_->set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(content.size()));
        session_->set(CURLOPT_POSTFIELDS, content.data());
    }
    return out != nullptr ? receiveInto(*out) : receiveIntoFile(outPath);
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
    const CURLcode result = session_->lastResult;
    const int number = result != CURLE_OK ? result : static_cast<int>(session_->lastStatus);
    if (result != CURLE_OK) {
        errorText_.format("HTTP Return Code(%d), %s", number, curl_easy_strerror(result));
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

size_t HttpPki::writedata_callback(char* block, size_t size, size_t count, void* array) {
    auto& answer = *static_cast<ByteArray*>(array);
    const size_t length = size * count;
    if (answer.size() + length > kLargestAnswer) {
        return 0;
    }
    try {
        answer.append(reinterpret_cast<unsigned char*>(block), static_cast<unsigned>(length));
        return length;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

size_t HttpPki::writefile_callback(char* block, size_t size, size_t count, void* file) {
    const auto bytes = platform::asBytes({block, size * count});
    return static_cast<platform::StagedFile*>(file)->write(bytes) ? 0 : bytes.size();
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

bool HttpPki::receiveInto(ByteArray& out) {
    session_->set(CURLOPT_WRITEFUNCTION, writedata_callback);
    session_->set(CURLOPT_WRITEDATA, &out);
    return session_->perform();
}

bool HttpPki::receiveIntoFile(const char* path) {
    platform::StagedFile file(platform::nativePath(path), platform::Access::Everyone);
    if (file.error()) {
        errorText_.assign(
            platform::printfFormat("'%s'를 쓰기 모드로 여는데 실패하였습니다."_ko, path));
        kLog.debug(std::string("goto cleanup : ") + errorText_.c_str());
        return false;
    }
    session_->set(CURLOPT_WRITEFUNCTION, writefile_callback);
    session_->set(CURLOPT_WRITEDATA, &file);
    if (!session_->perform()) {
        return false;
    }
    if (file.commit()) {
        session_->lastResult = CURLE_WRITE_ERROR;
    }
    return session_->lastResult == CURLE_OK;
}
