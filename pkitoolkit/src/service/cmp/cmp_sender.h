// The roads by which a CMP client reaches its authority: frames over one TCP connection (a 4-byte
// big-endian length, a flag byte and the message), or HTTP POSTs of "application/pkixcmp". A
// sender serves one flow: point it at the server once, then alternate `sendRequest` and
// `recvResponse`. Failures are `CMPException` 4551.
//
// Every wait is bounded by the toolkit's server time-out, and a TCP answer longer than
// `kLongestCmpMessage` is refused before anything is allocated for it. Neither sender checks who
// answers: the messages carry their own protection.
#pragma once

#include <QString>
#include <memory>

#include "pkitoolkit/src/export.h"
#include "pkitoolkit/src/util/byte_array.h"
#include "pkitoolkit/src/util/http_pki.h"

enum CMP_PROTOCOL : int { CMP_PROTOCOL_TCP = 0, CMP_PROTOCOL_HTTP = 1 };

inline constexpr unsigned int kLongestCmpMessage = 1U << 24;

class PKI_API CMPSender {
public:
    CMPSender() = default;
    CMPSender(const CMPSender&) = delete;
    CMPSender& operator=(const CMPSender&) = delete;
    virtual ~CMPSender() = default;

    virtual void setCMPServer(const QString& url, int port) = 0;
    // The number of octets written.
    virtual int sendRequest(const ByteArray* request) = 0;
    // The number of octets of the message stored into `response`.
    virtual int recvResponse(ByteArray* response) = 0;
};

class PKI_API CMPTcpSender : public CMPSender {
public:
    CMPTcpSender();
    ~CMPTcpSender() override;

    // The host is what stands before the first "/" and ":" once "http://" is taken out; the port
    // is always the argument.
    void setCMPServer(const QString& url, int port) override;
    int sendRequest(const ByteArray* request) override;
    int recvResponse(ByteArray* response) override;

private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

// Posts to the URL followed by "/cmp", with the cookies of an earlier login ("cmpCookie" in the
// working folder). An answer body that decodes as a CMP message is taken whatever its status.
class PKI_API CMPHttpSender : public CMPSender, public HttpPki {
public:
    CMPHttpSender();

    // The port belongs in the URL; a bare host gets the http scheme.
    void setCMPServer(const QString& url, int port) override;
    int sendRequest(const ByteArray* request) override;
    // 0 before any request.
    int recvResponse(ByteArray* response) override;

private:
    QString url_;
    ByteArray response_;
};

class PKI_API CMPSenderFactory {
public:
    // Null for another protocol. The caller deletes the sender.
    [[nodiscard]] static CMPSender* createCMPSender(CMP_PROTOCOL protocol);
};
