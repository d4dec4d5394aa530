/*
 * Carries one CMP transaction with the CA, as posts over HTTP or as messages on one socket
 * connection, and turns the failure of a step into an ApiError with that step's code. An exchange
 * builds a request, asks it and reads the reply through the same session, so one Conversation must
 * serve the whole transaction. The Message tables supply the body types, names, path, error codes
 * and log lines, which lets the same code serve the different exchanges. A confirmation comes
 * last, and no reply to it is read.
 */
#include "keystead/cltk/cmp/conversation.h"

#include "keystead/cltk/api_call.h"
#include "keystead/cltk/cmp.h"
#include "keystead/cltk/config_file.h"
#include "keystead/support/client_log.h"

namespace keystead::cltk {

using kit::cmp::BodyType;
using platform::Bytes;
using platform::printfFormat;

// clang-format off
const Message kGenm = {
    BodyType::Genm, BodyType::Genp, "GENM", "GENP", "GENM", "/genm",
    kErrGenmNotBuilt, kErrBadGenp, kErrCaTimeOut,
    {.connecting = "Connect GENM",
     .sending = "GENM sendCMPMessage Start", .sent = "GENM sendCMPMessage End",
     .receiving = "GENM recvCMPMessage Start", .received = "GENM recvCMPMessage End",
     .timedOut = "GENM recvCMPMessage nRv = TCP_TIME_OUT",
     .refused = "ucMsgType == MSG_NAME_ERROR_MSG_REP"}};
// Log lines that are not named here are null, and note() skips those. A refusal names the IP,
// though it is the IR that was refused.
const Message kIr = {
    BodyType::Ir, BodyType::Ip, "IR", "IP", "IP", "/ir",
    kErrIrNotBuilt, kErrBadIp, kErrServerTimeOut,
    {.sending = "- IR Send Start", .sent = "- IR Send End",
     .receiving = "- IP Receive Start", .received = "- IP Receive End",
     .timedOut = "- IP Receive : nRv == TCP_TIME_OUT", .notReceived = "- IP Receive : nRv > 0",
     .posting = "- IR Send And Receive Start", .posted = "- IR Send And Receive End"}};
const Message kKur = {
    BodyType::Kur, BodyType::Kup, "KUR", "KUP", "KUP", "/kur",
    kErrKurNotBuilt, kErrBadKup, kErrServerTimeOut, {}};
const Message kRr = {
    BodyType::Rr, BodyType::Rp, "RR", "RP", "RR", "/rr",
    kErrRrNotBuilt, kErrBadRp, kErrCaTimeOut, {}};
const Message kKrr = {
    BodyType::Krr, BodyType::Krp, "KRR", "KRP", "KRP", "/krr",
    kErrKrrNotBuilt, kErrBadKrp, kErrCaTimeOut, {}};
// clang-format on

namespace {

// The type byte of an outgoing socket message, and the value that type holds until the transport
// reports that of the reply.
constexpr uint8_t kPkiMessage = 0;

// The reply fields stay null or zero, so this message may go through post() and send(), but not
// through ask(), which needs them for its error texts.
const Message kConf = {.type = BodyType::CertConf,
                       .name = "CONF",
                       .path = "/conf",
                       .notBuilt = kErrConfNotBuilt,
                       .log = {.sending = "- conf Send Start", .sent = "- conf Send End"}};

ApiError refusal(const Message& message, std::string_view reason) {
    return {kErrCmpRefused,
            printfFormat("CA에 전송한 요청메시지(%s)가 거절되었습니다. (사유 : %s)"_ko,
                         message.nameInRefusal, reason)};
}

std::string statusText(const kit::PkiStatus& status) {
    constexpr int kRejection = 2;
    constexpr const char* kNames[] = {"Rejection", "Waiting", "RevocatoinWarning",
                                      "RevocationNotification", "KeyUpdateWarning"};
    // Codes 2 to 6 index the table after 2 is subtracted: 2 gives "Rejection", 6 gives
    // "KeyUpdateWarning". Codes below 2 or above 6 give "Unknown", so the order of the names must
    // follow the status numbers.
    const bool known = status.code >= kRejection && status.code - kRejection < std::ssize(kNames);
    return printfFormat("%s : %s", known ? kNames[status.code - kRejection] : "Unknown",
                        status.firstText());
}

}  // namespace

// Both transports are set up, but the context's protocol is read once, here, and decides for the
// whole conversation. The socket is not connected yet; the first send() does that.
Conversation::Conversation(const CLTK_API_CTX& ctx, CaAddress ca, Operation operation,
                           kit::cmp::Session session)
    : ca_(std::move(ca)),
      operation_(operation),
      session_(std::move(session)),
      overHttp_(ctx.nCmpProtocol == CLTK_CMP_HTTP) {
    int seconds = CTcpSocket::kDefaultTimeOut;
    getTimeOutOption(ctx, &seconds);
    socket_.SetTimeOut(seconds);
    http_.SetTimeOut(seconds);
    // ca has been moved from by now, so the address must come from ca_.
    http_.SetServer(ca_.host, ca_.port);
}

void Conversation::note(const char* line) const {
    if (line && operation_ == Operation::Issue) {
        WriteClientLog(line);
    }
}

ByteString Conversation::build(const Message& message, ByteView content) {
    return kitStep(message.notBuilt, [&] { return session_.makeRequest(message.type, content); });
}

Bytes Conversation::ask(const Message& message, ByteView request) {
    uint8_t type = kPkiMessage;
    Bytes reply;
    if (overHttp_) {
        post(message, request, type, &reply);
    } else {
        send(message, request);
        receive(message, type, reply);
    }
    // With this type the reply is the CA's reason as plain text, so it goes into the error and
    // must not reach read(). Replies of other types are handed on unjudged.
    if (type == MSG_NAME_ERROR_MSG_REP) {
        note(message.log.refused);
        throw refusal(message, platform::asText(reply));
    }
    return reply;
}

kit::cmp::Reply Conversation::read(const Message& message, ByteView reply) {
    return session_.readReply(message.replyType, reply);
}

std::string Conversation::greet() {
    note("Before Make GenM");
    const Bytes encoding = ask(kGenm, build(kGenm, kit::cmp::askForCaCertificate()));
    note("- GENP processGENP Start");
    // read() throws a bare kit::Error, so its caller has to supply the code; build() has already
    // applied its own.
    const auto reply = kitStep(kErrBadGenp, [&] { return read(kGenm, encoding); });
    // A reply that can be read but carries an error is the CA's refusal, not a bad GENP, hence the
    // different code.
    if (reply.error) {
        throw ApiError(kErrCmpRefused, reply.error->firstText());
    }
    return reply.freeText;
}

void Conversation::requireAccepted(const Message& message, const kit::PkiStatus& status) const {
    if (!status.accepted()) {
        const ApiError error = refusal(message, statusText(status));
        note("- IP Status bsErrMsg.getLength() > 0");
        note(error.what());
        throw ApiError(error);
    }
}

void Conversation::confirm(std::span<const kit::cmp::CertifiedPair> pairs) {
    note("- conf Process Start");
    note("- conf Process Start");
    const ByteString request = build(kConf, kit::cmp::encodeConfirmation(pairs));
    if (overHttp_) {
        uint8_t type = kPkiMessage;
        // The null pointer says that no reply is wanted.
        post(kConf, request, type, nullptr);
    } else {
        send(kConf, request);
        // connected_ stays true after the close, and send() would not connect again. Over the
        // socket, a confirmation must therefore be the last message of the conversation.
        socket_.Close();
    }
}

void Conversation::post(const Message& message, ByteView request, uint8_t& type, Bytes* reply) {
    note(message.log.posting);
    // index_ is a member, so the posts of one conversation share a single string; a local one
    // would start out empty for each message.
    if (http_.SendCmpMessage(message.path, type, request, index_, reply) != 0) {
        const std::string pattern =
            operation_ == Operation::Recovery ? "HTTP_CMP 실패 : %s"_ko : "HTTP_CMP fail : %s";
        throw ApiError(kErrCmpRefused, printfFormat(pattern, http_.GetErrorText()));
    }
    note(message.log.posted);
}

void Conversation::send(const Message& message, ByteView request) {
    note(message.log.connecting);
    // The first message connects and later ones reuse the connection. The flag is set even if
    // Connect() then fails, so a conversation that failed here cannot be used for another try.
    if (!std::exchange(connected_, true) && socket_.Connect(ca_.host, ca_.port) != 0) {
        throw ApiError::filled(kErrCaConnect, ca_.host, ca_.port, socket_.GetErrorText());
    }
    note(message.log.sending);
    if (socket_.SendCmpMessage(kPkiMessage, request) != 0) {
        throw ApiError::filled(kErrCmpSend, message.name, socket_.GetErrorText());
    }
    note(message.log.sent);
}

void Conversation::receive(const Message& message, uint8_t& type, Bytes& reply) {
    note(message.log.receiving);
    const int result = socket_.ReceiveCmpMessage(type, reply);
    note(message.log.received);
    // A time-out is kept apart from other failures because its code depends on the message:
    // kErrCaTimeOut for a GENM, but kErrServerTimeOut for an IR or a KUR.
    if (result == TCP_TIME_OUT) {
        note(message.log.timedOut);
        throw ApiError::filled(message.timeOut, "CA Server");
    }
    if (result != 0) {
        const auto error =
            ApiError::filled(kErrCmpReceive, message.replyName, socket_.GetErrorText());
        // Only the IR has a fixed line for this case; for the other messages the error text itself
        // is logged.
        note(message.log.notReceived ? message.log.notReceived : error.what());
        throw ApiError(error);
    }
}

}  // namespace keystead::cltk
