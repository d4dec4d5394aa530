/*
 * Carries encoded CMP messages to the authority and back, over a TCP connection or by HTTP. A
 * caller gets a sender from the factory, sets the server, then sends and receives in turn. The TCP
 * sender does real network work in each of these steps, while the HTTP sender completes the
 * exchange in `sendRequest` and `recvResponse` only hands out the stored answer. Each step runs
 * inside `transportStep`, which gives failures one common error code.
 */
#include "pkitoolkit/src/service/cmp/cmp_sender.h"

#include <QUrl>
#include <exception>
#include <string>

#include "pkitoolkit/src/pkcs/common.h"
#include "pkitoolkit/src/service/cmp/cmp_message.h"
#include "pkitoolkit/src/service/cmp/codes.h"
#include "pkitoolkit/src/service/common.h"
#include "pkitoolkit/src/util/qt_text.h"
#include "platform/outside_wait.h"
#include "platform/tcp.h"

using namespace pkitoolkit;
using QMPKI::CMPException;
using QMPKI::PKIException;

namespace {

constinit const Logger kTcpLog{"CMPTcpSender"};
constinit const Logger kHttpLog{"CMPSenderByHttps"};

constexpr int kLargestPort = 65535;
constexpr unsigned char kMessageFlag = 0;

// A toolkit failure inside leaves as 4551 with `format` around its text; any other with `alone`.
// Each step may wait for the authority.
template <class Body>
decltype(auto) transportStep(const Logger& log, const std::string& format, const std::string& alone,
                             Body&& body, Site site = Site::current()) {
    try {
        // Lives exactly as long as `body`, and is destroyed before a handler below runs, so
        // reporting an error does not count as waiting.
        const platform::OutsideWait waiting;
        return body();
    } catch (const PKIException& failure) {
        log.fail<CMPException>({kCmpTransportFailed, site}, format, failure.what());
    } catch (const std::exception&) {
        // The text goes in as an argument to "%s", so a percent sign in it is not read as a format
        // directive.
        log.fail<CMPException>({kCmpTransportFailed, site}, "%s", alone.c_str());
    }
}

const std::string& sendFailedText() {
    return "CMP 메시지 전송에 실패하였습니다 : %s\n"_ko;
}

std::string hostOf(const QString& url) {
    std::string text = toNarrow(url).c_str();
    // Searches from the start after each removal, because erasing can join the pieces around it
    // into a new match.
    for (size_t at = text.find("http://"); at != std::string::npos; at = text.find("http://")) {
        text.erase(at, 7);
    }
    // The path is cut before the port: "host:8080/cmp" becomes "host:8080" and then "host". If a
    // separator is absent, `find` gives `npos` and the text is kept whole.
    text = text.substr(0, text.find('/'));
    return text.substr(0, text.find(':'));
}

// Counts a full time-out from the moment of the call, so connecting and sending each get their own
// allowance.
platform::Deadline nextDeadline() {
    return platform::deadlineIn(serverTimeout());
}

}  // namespace

struct CMPTcpSender::Connection {
    platform::TcpConnection socket;
};

CMPTcpSender::CMPTcpSender() : connection_(std::make_unique<Connection>()) {}

// Defined here because `unique_ptr` needs the complete `Connection` to destroy it, and the header
// only declares that type.
CMPTcpSender::~CMPTcpSender() = default;

void CMPTcpSender::setCMPServer(const QString& url, int port) {
    transportStep(kTcpLog, "CAServer 설정에 실패하였습니다 : %s\n"_ko, "", [&] {
        if (url.isEmpty()) {
            kTcpLog.fail<PKIException>(kNullArgument, "CAServer URL이 지정되지 않았습니다."_ko);
        }
        if (port < 0) {
            kTcpLog.fail<PKIException>(kNullArgument, "CMP port가 지정되지 않았습니다."_ko);
        }
        const std::string host = hostOf(url);
        const auto error =
            port > kLargestPort
                ? make_error_code(std::errc::invalid_argument)
                : connection_->socket.connect(host, static_cast<uint16_t>(port), nextDeadline());
        // A host name that cannot be resolved gets its own message; other connection errors share
        // the next one.
        if (error == std::errc::no_such_device_or_address) {
            kTcpLog.fail<CMPException>(kCmpTransportFailed, "gethostbyname에 실패하였습니다."_ko);
        }
        if (error) {
            kTcpLog.fail<CMPException>(kCmpTransportFailed, "CAServer 연결에 실패하였습니다."_ko);
        }
    });
}

int CMPTcpSender::sendRequest(const ByteArray* request) {
    return transportStep(kTcpLog, sendFailedText(), "CMP 메시지 전송에 실패하였습니다."_ko, [&] {
        const ByteArray& message =
            requireGiven(kTcpLog, request, "request가 지정되지 않았습니다."_ko);
        // The length counts the flag byte but not itself. A message of 300 octets gives 301, sent
        // as 00 00 01 2D, then the flag; the frame and the returned count are 305.
        const uint32_t length = message.length() + 1;
        platform::Bytes frame{static_cast<uint8_t>(length >> 24),
                              static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 8),
                              static_cast<uint8_t>(length), kMessageFlag};
        frame.insert(frame.end(), message.begin(), message.end());
        if (connection_->socket.send(frame, nextDeadline())) {
            kTcpLog.fail<CMPException>(kCmpTransportFailed, "request 전송에 실패하였습니다."_ko);
        }
        return static_cast<int>(frame.size());
    });
}

int CMPTcpSender::recvResponse(ByteArray* response) {
    return transportStep(kTcpLog, sendFailedText(), "CMP 메시지 전송에 실패하였습니다."_ko, [&] {
        ByteArray& out =
            requireGiven(kTcpLog, response, "response를 저장할 객체가 지정되지 않았습니다."_ko);
        const auto failed = [] {
            kTcpLog.fail<CMPException>(kCmpTransportFailed, "response 수신에 실패하였습니다."_ko);
        };
        // One deadline for the whole answer, so that a peer that trickles cannot hold the flow.
        const platform::Deadline deadline = nextDeadline();
        platform::Bytes header;
        const auto error = connection_->socket.receive(header, 4, deadline);
        // A peer that closes before sending anything is reported like an announced length of zero.
        // One that breaks off after, say, two octets gets the general failure instead.
        if (error == std::errc::connection_aborted && header.empty()) {
            kTcpLog.fail<CMPException>(kCmpTransportFailed, "response 크기가 0 입니다."_ko);
        }
        if (error) {
            failed();
        }
        // Widening to `uint32_t` first keeps the shifts unsigned; a first octet of 0x80 or more
        // would otherwise reach the sign bit of an `int`.
        const uint32_t length = (uint32_t{header[0]} << 24) | (uint32_t{header[1]} << 16) |
                                (uint32_t{header[2]} << 8) | uint32_t{header[3]};
        if (length == 0) {
            kTcpLog.fail<CMPException>(kCmpTransportFailed, "response 크기가 0 입니다."_ko);
        }
        // The extra one allows for the flag byte, so a message of exactly `kLongestCmpMessage`
        // octets still passes.
        if (length > kLongestCmpMessage + 1) {
            failed();
        }
        platform::Bytes body;
        if (connection_->socket.receive(body, length, deadline)) {
            failed();
        }
        // Drops the flag byte without looking at its value. A length of 1 thus yields an empty
        // message and a return of 0. `out` is written only here, so a failed reception leaves the
        // caller's data as it was.
        out.assign(platform::ByteView(body).subspan(1));
        return static_cast<int>(length - 1);
    });
}

CMPHttpSender::CMPHttpSender() {
    setLoggerName("CMPSenderByHttps");
}

void CMPHttpSender::setCMPServer(const QString& url, int /*port*/) {
    transportStep(kHttpLog, "%s", "CA서버 설정에 실패하였습니다."_ko, [&] {
        if (url.isEmpty()) {
            kHttpLog.fail<PKIException>(kNullArgument, "CAServer URL이 지정되지 않았습니다."_ko);
        }
        setIsCMP(true);
        setTimeout(static_cast<unsigned>(serverTimeout().count()));
        url_ = QUrl::fromUserInput(url).toString();
    });
}

// The parameter is called `der` because the name `request` would hide the inherited function
// called below.
int CMPHttpSender::sendRequest(const ByteArray* der) {
    return transportStep(kHttpLog, "%s", "CMP 메시지 전송에 실패하였습니다."_ko, [&] {
        const ByteArray& message = requireGiven(kHttpLog, der, "request가 지정되지 않았습니다."_ko);
        ByteArray answer;
        const bool delivered = request(HttpContentType::kCmp, HttpContentType::kBinary,
                                       toNarrow(url_).c_str(), &message, &answer);
        // A failed delivery that still brought a body goes on to the decoding test, since the
        // authority may put a CMP error message in it.
        if (!delivered && answer.isEmpty()) {
            kHttpLog.fail<CMPException>(kCmpTransportFailed,
                                        "CA서버와 통신에 실패하였습니다.\n%s"_ko, getErrorInfo());
        }
        try {
            // `check` is decoded only to learn whether the answer is a CMP message and is then
            // discarded. If it is not, the body itself becomes the error text.
            CMPPKIMessage check;
            check.decode(answer);
        } catch (const PKIException&) {
            kHttpLog.fail<CMPException>(kCmpTransportFailed,
                                        "CA서버에서 오류가 발생하였습니다.\n%s"_ko, answer.c_str());
        }
        // Replaced only after the answer has decoded, so after a failed send `response_` still
        // holds the previous one. Call `recvResponse` only after a send that succeeded.
        response_ = std::move(answer);
        return static_cast<int>(response_.length());
    });
}

int CMPHttpSender::recvResponse(ByteArray* response) {
    return transportStep(kHttpLog, "%s", "CMP 메시지 수신에 실패하였습니다."_ko, [&] {
        // Copies the answer, so calling again gives the same message until the next successful
        // send.
        requireGiven(kHttpLog, response, "response를 저장할 객체가 지정되지 않았습니다."_ko) =
            response_;
        return static_cast<int>(response_.length());
    });
}

CMPSender* CMPSenderFactory::createCMPSender(CMP_PROTOCOL protocol) {
    // The enumeration has `int` as its underlying type, so a value other than the two listed can
    // arrive and falls through to null.
    switch (protocol) {
        case CMP_PROTOCOL_TCP:
            return new CMPTcpSender();
        case CMP_PROTOCOL_HTTP:
            return new CMPHttpSender();
    }
    return nullptr;
}
