// The envelope of CMP messages (RFC 4210): headers, nonces and protection. Failures are
// kit::Errors.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "keystead/kit/certificate.h"
#include "keystead/kit/pki_status.h"

namespace keystead::kit::cmp {

// The alternatives of PKIBody.
enum class BodyType : uint8_t {
    Ir = 0,
    Ip = 1,
    Kur = 7,
    Kup = 8,
    Krr = 9,
    Krp = 10,
    Rr = 11,
    Rp = 12,
    Genm = 21,
    Genp = 22,
    Error = 23,
    CertConf = 24,
};

struct PkiHeader;

struct Reply {
    // Set for an error message, which has nothing else. It is believed without protection: a CA
    // that does not know the sender cannot protect it, and it can only end the exchange.
    std::optional<PkiStatus> error;
    ByteString content;
    std::string freeText;  // The first text of the header.
};

// Makes a SHA-1 signature with a key that may be on a token. What it throws passes through.
using Sign = std::function<ByteString(ByteView data)>;

// One transaction. Each reply is checked against the request made last.
class Session {
public:
    // Messages are protected by a MAC under the authorisation code.
    Session(std::string_view referenceNumber, ByteString authorisationCode);

    // Messages are signed by the certificate's holder, and replies by the CA that issued it.
    Session(const Certificate& certificate, Sign sign);

    // Puts the certificate's subject and issuer into the headers, in place of empty names.
    void nameAfter(const Certificate& certificate);

    ByteString makeRequest(BodyType type, ByteView content);

    // Checks the nonce, the transaction and the protection, except that a revocation's reply is
    // checked without its protection: that exchange never learns the CA's certificate.
    Reply readReply(BodyType expected, ByteView encoding);

private:
    struct Received;

    Session();
    void fillHeader(PkiHeader* header) const;
    void checkProtection(const Received& reply);
    void learnAuthority(const std::vector<Certificate>& candidates);

    ByteString sender_;  // DER Names.
    ByteString recipient_;
    ByteString senderKid_;
    ByteString transactionId_;
    ByteString ownNonce_;
    ByteString peerNonce_;
    ByteString authorisationCode_;
    std::optional<Certificate> signer_;
    Sign sign_;
    std::optional<Certificate> authority_;
};

// The content of a GENM that asks for the CA's certificate.
ByteString askForCaCertificate();

}  // namespace keystead::kit::cmp
