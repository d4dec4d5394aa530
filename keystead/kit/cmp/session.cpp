#include "keystead/kit/cmp/session.h"

#include <chrono>
#include <ctime>

#include <openssl/asn1t.h>
#include <openssl/crmf.h>

#include "keystead/kit/asn1.h"
#include "keystead/kit/certification_path.h"
#include "keystead/kit/field_reader.h"
#include "keystead/kit/lists.h"
#include "platform/clock.h"

namespace keystead::kit::cmp {
namespace {

constexpr Oid kPasswordBasedMac = "1.2.840.113533.7.66.13";
constexpr Oid kCaProtEncCert = "1.3.6.1.5.5.7.4.1";
constexpr int kVersion = 2;
constexpr size_t kRandomSize = 16;
constexpr int64_t kIterations = 1024;
constexpr int64_t kMostIterations = 100'000;

struct InfoTypeAndValue {
    ASN1_OBJECT* infoType;
    ASN1_TYPE* infoValue;
};

// clang-format off
ASN1_SEQUENCE(InfoTypeAndValue) = {
    ASN1_SIMPLE(InfoTypeAndValue, infoType, ASN1_OBJECT),
    ASN1_OPT(InfoTypeAndValue, infoValue, ASN1_ANY),
} ASN1_SEQUENCE_END(InfoTypeAndValue)
    // clang-format on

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

ByteString octetsField(HeaderTag tag, const ByteString& octets) {
    return octets.empty() ? ByteString() : der::explicitTag(tag, der::octetString(octets));
}

ByteString readOctetsField(der::FieldReader& header, HeaderTag tag) {
    const auto field = header.nextExplicit(tag);
    return field ? der::readOctetString(*field) : ByteString();
}

ByteString generalizedTimeNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(platform::clock().now());
    std::tm fields{};
    char text[sizeof "YYYYMMDDhhmmssZ"]{};
    require(gmtime_r(&now, &fields) && std::strftime(text, sizeof text, "%Y%m%d%H%M%SZ", &fields),
            "cannot encode the time");
    return der::value(der::kGeneralizedTime, platform::asBytes(text));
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
    const auto fields = der::readFields(parameters, 4, 4);
    const Digest oneWayFunction = digestByOid(der::readAlgorithm(fields[1]).oid);
    const int64_t iterations = der::readInteger(fields[2]);
    require(iterations >= 1 && iterations <= kMostIterations, "unsupported iteration count");
    require(der::readAlgorithm(fields[3]).oid == oids::kHmacSha1, "unsupported MAC algorithm");
    ByteString key = code + der::readOctetString(fields[0]);
    for (int64_t i = 0; i < iterations; ++i) {
        key = digest(oneWayFunction, key);
    }
    return hmac(Digest::Sha1, key, data);
}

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
    constexpr size_t kLongestExponent = 8;
    return key.kind() == KeyKind::Rsa &&
           der::contents(der::readFields(key.bits(), 2, 2)[1]).size() > kLongestExponent;
}

}  // namespace

struct Session::Received {
    explicit Received(ByteView encoding) {
        der::FieldReader fields(encoding);
        const ByteView header = fields.next();
        body = ByteString(fields.next());
        protectedPart = der::sequence({header, body});
        if (const auto bits = fields.nextExplicit(0)) {
            protection = der::readBitString(*bits);
        }
        if (const auto certificates = fields.nextExplicit(1)) {
            extraCertificates = readCaList(*certificates);
        }
        readHeader(der::FieldReader(header));
    }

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

Session::Session()
    : sender_(directoryName(der::sequence({}))),
      recipient_(sender_),
      transactionId_(randomBytes(kRandomSize)) {}

Session::Session(std::string_view referenceNumber, ByteString authorisationCode) : Session() {
    senderKid_ = referenceNumber;
    authorisationCode_ = std::move(authorisationCode);
}

Session::Session(const Certificate& certificate, Sign sign) : Session() {
    senderKid_ = certificate.serialNumber();
    signer_ = certificate;
    sign_ = std::move(sign);
}

void Session::nameAfter(const Certificate& certificate) {
    sender_ = directoryName(certificate.subjectName());
    recipient_ = directoryName(certificate.issuerName());
}

ByteString Session::makeRequest(BodyType type, ByteView content) {
    ownNonce_ = randomBytes(kRandomSize);
    const ByteString macParameters = signer_ ? ByteString() : newMacParameters();
    const ByteString head = header(signer_ ? signatureAlgorithm(signer_->publicKey(), Digest::Sha1)
                                           : der::algorithm(kPasswordBasedMac, macParameters));
    const ByteString body = der::explicitTag(static_cast<uint8_t>(type), content);
    const ByteString protectedPart = der::sequence({head, body});
    const ByteString protection =
        signer_ ? sign_(protectedPart)
                : passwordBasedMac(authorisationCode_, macParameters, protectedPart);
    return der::sequence({head, body, der::explicitTag(0, der::bitString(protection))});
}

ByteString Session::header(ByteView protectionAlgorithm) const {
    return der::sequence(
        {der::integer(kVersion), sender_, recipient_,
         der::explicitTag(kMessageTime, generalizedTimeNow()),
         der::explicitTag(kProtectionAlg, protectionAlgorithm), octetsField(kSenderKid, senderKid_),
         octetsField(kTransactionId, transactionId_), octetsField(kSenderNonce, ownNonce_),
         octetsField(kRecipNonce, peerNonce_)});
}

Reply Session::readReply(BodyType expected, ByteView encoding) {
    const Received reply(encoding);
    if (reply.is(BodyType::Error)) {
        const auto status = PkiStatus::decode(der::FieldReader(reply.content()).next());
        require(!status.accepted(), "an error message without an error");
        return {status, {}, {}};
    }
    require(reply.is(expected), "another message than the one expected");
    require(reply.recipNonce == ownNonce_, "the nonce is not the request's");
    require(reply.transactionId.empty() || reply.transactionId == transactionId_,
            "the transaction is not the request's");
    if (expected != BodyType::Rp) {
        checkProtection(reply);
    }
    peerNonce_ = reply.senderNonce;
    return {std::nullopt, ByteString(reply.content()),
            reply.freeText.empty() ? "" : reply.freeText.front()};
}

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
        if (!offered.empty()) {
            authority_ = offered.front();
        }
        return;
    }
    learnAuthority(offered);
    learnAuthority(reply.extraCertificates);
    if (!authority_) {
        throw Error("the reply is not signed by a known CA");
    }
    authority_->publicKey().verify(reply.algorithm.oid, reply.protectedPart, reply.protection);
}

void Session::learnAuthority(const std::vector<Certificate>& candidates) {
    for (const Certificate& candidate : candidates) {
        if (!authority_ && signer_ && isIssuerOf(candidate, *signer_) &&
            !couldBeFittedToSignature(candidate.publicKey())) {
            authority_ = candidate;
        }
    }
}

ByteString directoryName(ByteView name) {
    constexpr uint8_t kDirectoryName = 4;
    return der::explicitTag(kDirectoryName, name);
}

ByteString askForCaCertificate() {
    const auto question = asn1::create<InfoTypeAndValue>(ASN1_ITEM_rptr(InfoTypeAndValue));
    ASN1_OBJECT_free(question->infoType);
    question->infoType = asn1::object(kCaProtEncCert).release();
    const ByteString questions[] = {asn1::encode(ASN1_ITEM_rptr(InfoTypeAndValue), question.get())};
    return asn1::sequenceOf(questions);
}

}  // namespace keystead::kit::cmp
