// The message step that all four CMP exchanges share: one transaction with the CA over the
// context's transport. Failures are ApiErrors.
#pragma once

#include <span>
#include <string>

#include "keystead/cltk/cmp/exchanges.h"
#include "keystead/cltk/net/http_cmp.h"
#include "keystead/cltk/net/tcp_socket.h"
#include "keystead/kit/cmp/session.h"

namespace keystead::cltk {

// What the client log says around one message; each line may be null.
struct TransportLog {
    const char* connecting;
    const char* sending;
    const char* sent;
    const char* receiving;
    const char* received;
    const char* timedOut;
    const char* notReceived;
    const char* refused;
    const char* posting;
    const char* posted;
};

struct Message {
    kit::cmp::BodyType type;
    kit::cmp::BodyType replyType;
    const char* name;
    const char* replyName;
    const char* nameInRefusal;
    const char* path;
    int notBuilt;
    int badReply;
    // Not kErrCaTimeOut where the CA may have acted, since callers then try the other transport.
    int timeOut;
    TransportLog log;
};

extern const Message kGenm;
extern const Message kIr;
extern const Message kKur;
extern const Message kRr;
extern const Message kKrr;

enum class Operation { Issue, Update, Revocation, Recovery };

class Conversation {
public:
    Conversation(const CLTK_API_CTX& ctx, CaAddress ca, Operation operation,
                 kit::cmp::Session session);

    Operation operation() const { return operation_; }
    // Only an issue tells the client log of each step.
    void note(const char* line) const;

    ByteString build(const Message& message, ByteView content);
    // Fails for a refusal too. The reply has not been checked yet.
    platform::Bytes ask(const Message& message, ByteView request);
    // Throws kit::Error.
    kit::cmp::Reply read(const Message& message, ByteView reply);

    // GENM and GENP; gives the text of the CA's environment.
    std::string greet();
    // Fails unless the status is "accepted".
    void requireAccepted(const Message& message, const kit::PkiStatus& status) const;
    void confirm(std::span<const kit::cmp::CertifiedPair> pairs);

private:
    void post(const Message& message, ByteView request, uint8_t& type, platform::Bytes* reply);
    void send(const Message& message, ByteView request);
    void receive(const Message& message, uint8_t& type, platform::Bytes& reply);

    CaAddress ca_;
    Operation operation_;
    kit::cmp::Session session_;
    bool overHttp_;
    bool connected_ = false;
    CTcpSocket socket_;
    CHttpCmp http_;
    std::string index_;
};

}  // namespace keystead::cltk
