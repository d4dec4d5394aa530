/*
 * Builds protected CMP requests and checks the replies to them. makeRequest draws a nonce, fills
 * the header and protects header and body together, with the holder's signature or with a MAC
 * under the authorisation code. readReply takes the reply apart into a Received, matches it with
 * the nonce and transaction that the Session holds, and checks the protection of all but error
 * messages and revocation replies. It then keeps the peer's nonce, which the next request sends
 * back. A CA certificate learnt from one reply serves for the later ones, so the calls of an
 * exchange must go through one Session, in turn.
 */
#include "keystead/kit/cmp/session.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <iterator>
#include <utility>

#include <openssl/asn1t.h>
#include <openssl/crmf.h>
#include <openssl/x509v3.h>

#include "keystead/kit/asn1.h"
#include "keystead/kit/certification_path.h"
#include "keystead/kit/field_reader.h"
#include "keystead/kit/lists.h"
#include "platform/clock.h"

namespace keystead::kit::cmp {

// The fields of a PKIHeader that requests fill.
struct PkiHeader {
    ASN1_INTEGER* pvno;
    GENERAL_NAME* sender;
    GENERAL_NAME* recipient;
    ASN1_GENERALIZEDTIME* messageTime;
    X509_ALGOR* protectionAlg;
    ASN1_OCTET_STRING* senderKid;
    ASN1_OCTET_STRING* transactionId;
    ASN1_OCTET_STRING* senderNonce;
    ASN1_OCTET_STRING* recipNonce;
};

namespace {

constexpr Oid kPasswordBasedMac = "1.2.840.113533.7.66.13";
constexpr Oid kCaProtEncCert = "1.3.6.1.5.5.7.4.1";
constexpr int kVersion = 2;
constexpr size_t kRandomSize = 16;
constexpr int64_t kIterations = 1024;
constexpr int64_t kMostIterations = 100'000;

// The values are the context tags of the header's optional fields, counted from 0, so neither the
// order nor an unused entry may change: without kRecipKid, kTransactionId would become 3 instead
// of 4.
enum HeaderTag : uint8_t {
    kMessageTime,
    kProtectionAlg,
    kSenderKid,
    kRecipKid,
    kTransactionId,
    kSenderNonce,
    kRecipNonce,
    kFreeText,
};

struct InfoTypeAndValue {
    ASN1_OBJECT* infoType;
    ASN1_TYPE* infoValue;
};

// A PKIBody of one of the kinds that requests are, with its content as it is encoded.
struct PkiBody {
    int type;  // The index of its kind in kRequestKinds.
    ASN1_TYPE* content;
};

constexpr long tagOf(BodyType type) {
    return static_cast<long>(type);
}

// In the order of PkiBody's template.
constexpr BodyType kRequestKinds[] = {BodyType::Ir, BodyType::Kur,  BodyType::Krr,
                                      BodyType::Rr, BodyType::Genm, BodyType::CertConf};

// What the signature or MAC covers: header and body in a SEQUENCE of their own, without the
// protection.
struct ProtectedPart {
    PkiHeader* header;
    PkiBody* body;
};

struct PkiMessage {
    PkiHeader* header;
    PkiBody* body;
    ASN1_BIT_STRING* protection;
};

// clang-format off
ASN1_SEQUENCE(InfoTypeAndValue) = {
    ASN1_SIMPLE(InfoTypeAndValue, infoType, ASN1_OBJECT),
    ASN1_OPT(InfoTypeAndValue, infoValue, ASN1_ANY),
} ASN1_SEQUENCE_END(InfoTypeAndValue)

ASN1_SEQUENCE(PkiHeader) = {
    ASN1_SIMPLE(PkiHeader, pvno, ASN1_INTEGER),
    ASN1_SIMPLE(PkiHeader, sender, GENERAL_NAME),
    ASN1_SIMPLE(PkiHeader, recipient, GENERAL_NAME),
    ASN1_EXP_OPT(PkiHeader, messageTime, ASN1_GENERALIZEDTIME, kMessageTime),
    ASN1_EXP_OPT(PkiHeader, protectionAlg, X509_ALGOR, kProtectionAlg),
    ASN1_EXP_OPT(PkiHeader, senderKid, ASN1_OCTET_STRING, kSenderKid),
    ASN1_EXP_OPT(PkiHeader, transactionId, ASN1_OCTET_STRING, kTransactionId),
    ASN1_EXP_OPT(PkiHeader, senderNonce, ASN1_OCTET_STRING, kSenderNonce),
    ASN1_EXP_OPT(PkiHeader, recipNonce, ASN1_OCTET_STRING, kRecipNonce),
} ASN1_SEQUENCE_END(PkiHeader)

// Each kind's content is in the same field, under the kind's tag.
ASN1_CHOICE(PkiBody) = {
    ASN1_EXP(PkiBody, content, ASN1_ANY, tagOf(BodyType::Ir)),
    ASN1_EXP(PkiBody, content, ASN1_ANY, tagOf(BodyType::Kur)),
    ASN1_EXP(PkiBody, content, ASN1_ANY, tagOf(BodyType::Krr)),
    ASN1_EXP(PkiBody, content, ASN1_ANY, tagOf(BodyType::Rr)),
    ASN1_EXP(PkiBody, content, ASN1_ANY, tagOf(BodyType::Genm)),
    ASN1_EXP(PkiBody, content, ASN1_ANY, tagOf(BodyType::CertConf)),
} ASN1_CHOICE_END(PkiBody)

ASN1_SEQUENCE(ProtectedPart) = {
    ASN1_SIMPLE(ProtectedPart, header, PkiHeader),
    ASN1_SIMPLE(ProtectedPart, body, PkiBody),
} ASN1_SEQUENCE_END(ProtectedPart)

ASN1_SEQUENCE(PkiMessage) = {
    ASN1_SIMPLE(PkiMessage, header, PkiHeader),
    ASN1_SIMPLE(PkiMessage, body, PkiBody),
    ASN1_EXP_OPT(PkiMessage, protection, ASN1_BIT_STRING, 0),
} ASN1_SEQUENCE_END(PkiMessage)
    // clang-format on

    ByteString emptyName() {
    // A new X509_NAME has no parts, so this is the encoding of an empty SEQUENCE.
    return asn1::encode(ASN1_ITEM_rptr(X509_NAME),
                        asn1::create<X509_NAME>(ASN1_ITEM_rptr(X509_NAME)).get());
}

// A field that is absent reads as empty, the same as one without bytes.
ByteString readOctetsField(der::FieldReader& header, HeaderTag tag) {
    const auto field = header.nextExplicit(tag);
    return field ? der::readOctetString(*field) : ByteString();
}

// None for no bytes, which leaves an OPTIONAL field out.
ASN1_OCTET_STRING* octetsOrNone(ByteView bytes) {
    if (bytes.empty()) {
        return nullptr;
    }
    // The handle owns the string until it is filled, so that nothing leaks if setBytes throws.
    Handle<ASN1_OCTET_STRING, ASN1_OCTET_STRING_free> octets(
        check(ASN1_OCTET_STRING_new(), "out of memory"));
    asn1::setBytes(octets.get(), bytes);
    return octets.release();
}

// The name is decoded before anything is allocated by hand, so a malformed one leaks nothing. The
// set0 call takes over the decoded name, and the caller owns the result.
GENERAL_NAME* directoryName(ByteView name) {
    auto decoded = asn1::decode<X509_NAME>(ASN1_ITEM_rptr(X509_NAME), name);
    GENERAL_NAME* general = check(GENERAL_NAME_new(), "out of memory");
    GENERAL_NAME_set0_value(general, GEN_DIRNAME, decoded.release());
    return general;
}

// Allocates a new time, as no existing one is passed in; the header that receives it frees it.
ASN1_GENERALIZEDTIME* generalizedTimeNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(platform::clock().now());
    return check(ASN1_GENERALIZEDTIME_set(nullptr, now), "cannot encode the time");
}

// The template picks the tag by the kind's index, not by its BodyType: Rr is fourth in
// kRequestKinds, so type becomes 3, and the body is encoded under tag 11. A type that is only a
// reply's is refused.
void setBody(PkiBody* body, BodyType type, ByteView content) {
    const auto* kind = std::ranges::find(kRequestKinds, type);
    require(kind != std::end(kRequestKinds), "not a kind of request");
    body->content = asn1::any(content).release();
    body->type = static_cast<int>(kind - std::begin(kRequestKinds));
}

// A fresh salt, SHA-256 as the one-way function, and HMAC-SHA-1, without parameters.
ByteString newMacParameters() {
    const Handle<OSSL_CRMF_PBMPARAMETER, OSSL_CRMF_PBMPARAMETER_free> parameters(check(
        OSSL_CRMF_pbmp_new(libraryContext(), kRandomSize, NID_sha256, kIterations, NID_hmac_sha1),
        "cannot encode the MAC parameters"));
    return asn1::encode(ASN1_ITEM_rptr(OSSL_CRMF_PBMPARAMETER), parameters.get());
}

// RFC 4210, 5.1.3.1.
ByteString passwordBasedMac(const ByteString& code, ByteView parameters, ByteView data) {
    // Serves both directions: requests pass the parameters just made, replies their own. The
    // fields are salt, one-way function, iteration count and MAC algorithm. The first round hashes
    // code and salt together and each further round hashes the last digest, so 1024 iterations are
    // 1024 digests in all.
    const auto fields = der::readFields(parameters, 4, 4);
    const Digest oneWayFunction = digestByOid(der::readAlgorithm(fields[1]).oid);
    const int64_t iterations = der::readInteger(fields[2]);
    // A reply's parameters are used before its MAC has been checked, so the upper limit bounds the
    // work it can demand. Below 1, the code and salt would serve as the key without being hashed.
    require(iterations >= 1 && iterations <= kMostIterations, "unsupported iteration count");
    require(der::readAlgorithm(fields[3]).oid == oids::kHmacSha1, "unsupported MAC algorithm");
    ByteString key = code + der::readOctetString(fields[0]);
    for (int64_t i = 0; i < iterations; ++i) {
        key = digest(oneWayFunction, key);
    }
    return hmac(Digest::Sha1, key, data);
}

// Entries of another type, or without a value, are passed over. The certificates are merely
// offered here; checkProtection decides whether one is adopted.
std::vector<Certificate> caCertificatesOfGenp(ByteView content) {
    std::vector<Certificate> certificates;
    for (const ByteString& entry : der::readSequence(content)) {
        const auto typeAndValue = der::readFields(entry, 1, 2);
        if (typeAndValue.size() == 2 && der::readOid(typeAndValue[0]) == kCaProtEncCert) {
            certificates.emplace_back(typeAndValue[1]);
        }
    }
    return certificates;
}

// Given one RSA signature, anybody can work out a key under which it verifies, but only with a huge
// exponent. So a key with a short one that verifies a certificate really is its issuer's.
bool couldBeFittedToSignature(const PublicKey& key) {
    // Counted in content bytes of the DER INTEGER, including a leading zero byte. The common
    // exponent 65537 takes 3 and passes; a 64-bit exponent with its top bit set takes 9 and is
    // refused.
    constexpr size_t kLongestExponent = 8;
    return key.kind() == KeyKind::Rsa &&
           der::contents(der::readFields(key.bits(), 2, 2)[1]).size() > kLongestExponent;
}

}  // namespace

// A reply taken apart, with nothing judged beyond its syntax; readReply and checkProtection do the
// comparing.
struct Session::Received {
    explicit Received(ByteView encoding) {
        der::FieldReader fields(encoding);
        const ByteView header = fields.next();
        body = ByteString(fields.next());
        const ByteString parts[] = {ByteString(header), body};
        // Built from the encodings as they arrived, since the protection was computed over the
        // sender's bytes and encoding decoded values anew might give others.
        protectedPart = asn1::sequenceOf(parts);
        // Without this field, protection stays empty, which checkProtection refuses.
        if (const auto bits = fields.nextExplicit(0)) {
            protection = der::readBitString(*bits);
        }
        if (const auto certificates = fields.nextExplicit(1)) {
            extraCertificates = readCaList(*certificates);
        }
        readHeader(der::FieldReader(header));
    }

    // The reader moves forward through the header, so the fields that nobody needs must still be
    // taken, in the order of their tags, to reach the ones behind them.
    void readHeader(der::FieldReader header) {
        der::readInteger(header.next());
        header.next();  // sender
        header.next();  // recipient
        header.nextExplicit(kMessageTime);
        if (const auto field = header.nextExplicit(kProtectionAlg)) {
            algorithm = der::readAlgorithm(*field);
        }
        header.nextExplicit(kSenderKid);
        header.nextExplicit(kRecipKid);
        transactionId = readOctetsField(header, kTransactionId);
        senderNonce = readOctetsField(header, kSenderNonce);
        recipNonce = readOctetsField(header, kRecipNonce);
        if (const auto field = header.nextExplicit(kFreeText)) {
            freeText = readFreeText(*field);
        }
    }

    bool is(BodyType type) const {
        return der::hasTag(body, der::constructedTag(static_cast<uint8_t>(type)));
    }
    // Without the tag of the kind, so this is the encoding of the content itself.
    ByteView content() const { return der::contents(body); }

    ByteString body;
    ByteString protectedPart;
    ByteString protection;
    std::vector<Certificate> extraCertificates;
    der::Algorithm algorithm;
    ByteString transactionId;
    ByteString senderNonce;
    ByteString recipNonce;
    std::vector<std::string> freeText;
};

// recipient_ copies sender_, which works because sender_ is declared first in the class. The
// transaction ID is drawn once and stays the same for all requests of the session.
Session::Session()
    : sender_(emptyName()), recipient_(sender_), transactionId_(randomBytes(kRandomSize)) {}

// signer_ stays empty, and that is what selects the MAC in makeRequest and checkProtection.
Session::Session(std::string_view referenceNumber, ByteString authorisationCode) : Session() {
    senderKid_ = referenceNumber;
    authorisationCode_ = std::move(authorisationCode);
}

// Setting signer_ selects signatures. The session never holds the private key, just the callback
// that signs, and the sender is identified by the certificate's serial number.
Session::Session(const Certificate& certificate, Sign sign) : Session() {
    senderKid_ = certificate.serialNumber();
    signer_ = certificate;
    sign_ = std::move(sign);
}

// Affects only the requests made afterwards.
void Session::nameAfter(const Certificate& certificate) {
    sender_ = ByteString(certificate.subjectName());
    recipient_ = ByteString(certificate.issuerName());
}

ByteString Session::makeRequest(BodyType type, ByteView content) {
    // Replaces the nonce of the request before, whose reply can then no longer be read.
    ownNonce_ = randomBytes(kRandomSize);
    // Made once and used twice, in the header and for the MAC: the salt is random, so a second set
    // would give a MAC that the receiver cannot reproduce.
    const ByteString macParameters = signer_ ? ByteString() : newMacParameters();
    const auto message = asn1::create<PkiMessage>(ASN1_ITEM_rptr(PkiMessage));
    PkiHeader* head = message->header;
    fillHeader(head);
    // Must be in place before the protected part is encoded, as the header that names the
    // algorithm is itself protected.
    head->protectionAlg =
        signer_ ? asn1::decode<X509_ALGOR>(ASN1_ITEM_rptr(X509_ALGOR),
                                           signatureAlgorithm(signer_->publicKey(), Digest::Sha1))
                      .release()
                : asn1::algorithm(kPasswordBasedMac, macParameters).release();
    setBody(message->body, type, content);
    // Borrows the pointers, which the message goes on owning; nothing may free them through this
    // struct.
    const ProtectedPart part{head, message->body};
    const ByteString protectedPart = asn1::encode(ASN1_ITEM_rptr(ProtectedPart), &part);
    message->protection = check(ASN1_BIT_STRING_new(), "out of memory");
    asn1::setBits(message->protection,
                  signer_ ? sign_(protectedPart)
                          : passwordBasedMac(authorisationCode_, macParameters, protectedPart));
    return asn1::encode(ASN1_ITEM_rptr(PkiMessage), message.get());
}

// Expects a newly created header, whose optional fields are still null and can be set without
// freeing. In the first request peerNonce_ is empty, so recipNonce is left out.
void Session::fillHeader(PkiHeader* header) const {
    check(ASN1_INTEGER_set_int64(header->pvno, kVersion), "cannot encode an integer");
    // A new header already holds an empty name here. The field is set to null as that name is
    // freed, so that the message does not free it a second time if directoryName throws.
    GENERAL_NAME_free(std::exchange(header->sender, nullptr));
    header->sender = directoryName(sender_);
    GENERAL_NAME_free(std::exchange(header->recipient, nullptr));
    header->recipient = directoryName(recipient_);
    header->messageTime = generalizedTimeNow();
    header->senderKid = octetsOrNone(senderKid_);
    header->transactionId = octetsOrNone(transactionId_);
    header->senderNonce = octetsOrNone(ownNonce_);
    header->recipNonce = octetsOrNone(peerNonce_);
}

Reply Session::readReply(BodyType expected, ByteView encoding) {
    const Received reply(encoding);
    // Comes before the other checks, and returns without touching the session's state.
    if (reply.is(BodyType::Error)) {
        const auto status = PkiStatus::decode(der::FieldReader(reply.content()).next());
        require(!status.accepted(), "an error message without an error");
        return {status, {}, {}};
    }
    require(reply.is(expected), "another message than the one expected");
    // A reply without this nonce reads as an empty one, which differs from the 16 bytes that
    // makeRequest drew.
    require(reply.recipNonce == ownNonce_, "the nonce is not the request's");
    // A reply may leave the transaction ID out, but may not name another.
    require(reply.transactionId.empty() || reply.transactionId == transactionId_,
            "the transaction is not the request's");
    if (expected != BodyType::Rp) {
        checkProtection(reply);
    }
    // Kept only once the checks have passed, so a refused reply does not change what the next
    // request sends back.
    peerNonce_ = reply.senderNonce;
    return {std::nullopt, ByteString(reply.content()),
            reply.freeText.empty() ? "" : reply.freeText.front()};
}

// A MAC is checked with the shared code, and a signature with the CA's key, which may first have
// to be learnt from the same reply.
void Session::checkProtection(const Received& reply) {
    require(!reply.protection.empty(), "the reply is not protected");
    const auto offered = reply.is(BodyType::Genp) ? caCertificatesOfGenp(reply.content())
                                                  : std::vector<Certificate>();
    if (!signer_ && reply.algorithm.oid == kPasswordBasedMac) {
        require(
            platform::equalInConstantTime(
                reply.protection, passwordBasedMac(authorisationCode_, reply.algorithm.parameters,
                                                   reply.protectedPart)),
            "wrong MAC");
        // The MAC vouches for the whole body, so the offered certificate can be adopted as it is.
        // It replaces any earlier one, and signed replies to this session are later verified with
        // it, since learnAuthority does nothing without a signer.
        if (!offered.empty()) {
            authority_ = offered.front();
        }
        return;
    }
    // Comes before the signature is verified, because the reply may itself bring the certificate
    // needed for that. A GENP's own certificates are tried ahead of the extra ones.
    learnAuthority(offered);
    learnAuthority(reply.extraCertificates);
    if (!authority_) {
        throw Error("the reply is not signed by a known CA");
    }
    authority_->publicKey().verify(reply.algorithm.oid, reply.protectedPart, reply.protection);
}

// The candidates come from a reply not yet verified, so each is judged by the session's own
// certificate: it must be that certificate's issuer. The first that fits is kept, and later
// candidates do not replace it.
void Session::learnAuthority(const std::vector<Certificate>& candidates) {
    for (const Certificate& candidate : candidates) {
        if (!authority_ && signer_ && isIssuerOf(candidate, *signer_) &&
            !couldBeFittedToSignature(candidate.publicKey())) {
            authority_ = candidate;
        }
    }
}

ByteString askForCaCertificate() {
    const auto question = asn1::create<InfoTypeAndValue>(ASN1_ITEM_rptr(InfoTypeAndValue));
    // The new struct holds a placeholder object. The field is null while the real one is made, so
    // a throw cannot lead to a second free.
    ASN1_OBJECT_free(std::exchange(question->infoType, nullptr));
    question->infoType = asn1::object(kCaProtEncCert).release();
    // infoValue is left out: the type alone is the question, and the reply carries the value.
    const ByteString questions[] = {asn1::encode(ASN1_ITEM_rptr(InfoTypeAndValue), question.get())};
    return asn1::sequenceOf(questions);
}

}  // namespace keystead::kit::cmp
