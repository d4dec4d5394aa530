// The toolkit's HTTP and HTTPS client. A request is true only when the whole answer came with
// status 200; otherwise `getErrorInfo` tells why. Only a body file that cannot be read throws.
//
// Servers are verified against the system's CA certificates, or those in SSL_CERT_FILE. A proxy
// that the environment names (http_proxy, https_proxy, all_proxy) overrides `setProxyInfo`.
#pragma once

#include <cstddef>
#include <memory>

#include "pkitoolkit/src/export.h"
#include "pkitoolkit/src/log/log_util.h"
#include "pkitoolkit/src/util/byte_array.h"

namespace platform::http {
struct Request;
}

struct HttpContentType {
    enum PKI_CONTENT_TYPE : int {
        kNone = 0,
        kTimeStampQuery = 1,
        kOcspRequest = 2,
        kDvcsRequest = 3,
        kCmp = 4,
        kForm = 5,
    };

    enum CONTENT_TRANSFER_ENCODING : int { kBinary = 0, kBase64 = 1 };
};

class PKI_API HttpPki : public LogUtil {
public:
    using ContentType = HttpContentType::PKI_CONTENT_TYPE;
    using TransferEncoding = HttpContentType::CONTENT_TRANSFER_ENCODING;

    HttpPki();
    HttpPki(const HttpPki&) = delete;
    HttpPki& operator=(const HttpPki&) = delete;
    // After a CMP login, stores the cookies in "cmpCookie" in the working folder.
    ~HttpPki() override;

    // Changes nothing unless both are given.
    void setUserAuthInfo(const char* user, const char* password);
    void setUserAgent(const char* userAgent);
    // Neither reaches a request, which always names its own content type.
    void setContentType(ContentType type);
    void setContentType(const char* headerText);
    // `credentials` is "user:password"; `type` is 0 for HTTP and 5 for SOCKS5.
    void setProxyInfo(bool enabled, const char* host, const char* credentials, unsigned int type);
    void setVerbose(bool on);
    // A form then goes to the server's login page, and a CMP message to its "/cmp" with the cookie.
    void setIsCMP(bool on);
    // For a whole transfer; 0 is no limit.
    void setTimeout(unsigned int seconds);

    // A POST, or without a body a GET. The answer of any status is appended to `out`. Without `out`
    // it goes to the file `outPath`, which only a successful request replaces.
    bool request(ContentType type, TransferEncoding encoding, const char* url,
                 const ByteArray* body, ByteArray* out, const char* outPath = nullptr);
    bool requestFile(ContentType type, TransferEncoding encoding, const char* url,
                     const char* bodyPath, ByteArray* out, const char* outPath = nullptr);
    bool download(const char* url, ByteArray* out);
    bool downloadFile(const char* url, const char* path);

    // `code` receives libcurl's code for a failed transfer, else the HTTP status. After status 200
    // the text is the one that the protocol above left.
    const char* getErrorInfo(ByteArray* text = nullptr, int* code = nullptr);

protected:
    ByteArray errorText_;

private:
    struct Session;

    ByteArray prepareBody(ContentType type, TransferEncoding encoding, const ByteArray* body);
    bool receiveInto(const platform::http::Request& request, ByteArray& out);
    bool receiveIntoFile(const platform::http::Request& request, const char* path);

    std::unique_ptr<Session> session_;
};
