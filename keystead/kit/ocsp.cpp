#include "keystead/kit/ocsp.h"

#include "keystead/kit/field_reader.h"
#include "keystead/kit/lists.h"

namespace keystead::kit::ocsp {
namespace {

constexpr Oid kBasicResponse = "1.3.6.1.5.5.7.48.1.1";
constexpr Oid kNonce = "1.3.6.1.5.5.7.48.1.2";
constexpr Oid kAcceptableResponses = "1.3.6.1.5.5.7.48.1.4";
constexpr size_t kMostCertificates = 32;

ByteString extension(Oid type, ByteView value) {
    return der::sequence({der::oid(type), der::octetString(value)});
}

ByteString encodeId(const CertId& id) {
    return der::sequence({digestAlgorithm(Digest::Sha1), der::octetString(id.issuerNameHash),
                          der::octetString(id.issuerKeyHash),
                          der::value(der::kInteger, id.serialNumber)});
}

SingleResponse readAnswer(ByteView encoding) {
    der::FieldReader fields(encoding);
    const auto id = der::readFields(fields.next(), 4, 4);
    SingleResponse answer;
    answer.id = {der::readOctetString(id[1]), der::readOctetString(id[2]),
                 ByteString(der::contents(id[3]))};
    if (fields.nextIf(der::primitiveTag(0))) {
        answer.status = SingleResponse::Good;
    } else if (const auto revoked = fields.nextImplicit(1, der::kSequence)) {
        der::FieldReader info(*revoked);
        answer.status = SingleResponse::Revoked;
        answer.revocation.time = der::readTime(info.next());
        if (const auto reason = info.nextExplicit(0)) {
            answer.revocation.reason = der::readEnumerated(*reason);
        }
    }
    return answer;
}

ByteString readNonce(ByteView extensions) {
    for (const ByteString& entry : der::readSequence(extensions)) {
        const auto fields = der::readFields(entry, 2, 3);
        if (der::readOid(fields.front()) == kNonce) {
            return der::readOctetString(der::readOctetString(fields.back()));
        }
    }
    return {};
}

void readResponseData(ByteView encoding, Response& response) {
    der::FieldReader fields(encoding);
    fields.nextExplicit(0);  // version
    fields.next();           // responderID
    fields.next();           // producedAt
    for (const ByteString& answer : der::readSequence(fields.next())) {
        response.answers.push_back(readAnswer(answer));
    }
    if (const auto extensions = fields.nextExplicit(1)) {
        response.nonce = readNonce(*extensions);
    }
}

Response readBasicResponse(ByteView encoding, const Certificate* issuer) {
    der::FieldReader fields(encoding);
    const ByteView data = fields.next();
    const std::string algorithm = der::readAlgorithm(fields.next()).oid;
    const ByteString signature = der::readBitString(fields.next());
    const auto signs = [&](const Certificate& certificate) {
        return succeeds([&] { certificate.publicKey().verify(algorithm, data, signature); });
    };
    const auto list = fields.nextExplicit(0);
    const auto carried = list ? readCaList(*list) : std::vector<Certificate>();
    require(carried.size() <= kMostCertificates, "the response carries too many certificates");

    Response response;
    if (const auto signer = std::ranges::find_if(carried, signs); signer != carried.end()) {
        // RFC 6960, 2.2: the issuer itself needs no certificate for OCSP signing.
        if (!issuer || *signer != *issuer) {
            response.responder = *signer;
        }
    } else {
        require(carried.empty() && issuer && signs(*issuer),
                "no certificate verifies the signature of the response");
    }
    readResponseData(data, response);
    return response;
}

}  // namespace

CertId CertId::of(const Certificate& certificate) {
    const auto authorityKeyId = certificate.extension(oids::kAuthorityKeyId);
    const auto keyHash = authorityKeyId
                             ? der::FieldReader(*authorityKeyId).nextImplicit(0, der::kOctetString)
                             : std::nullopt;
    if (!keyHash) {
        throw Error("the certificate has no authority key identifier");
    }
    return {digest(Digest::Sha1, certificate.issuerName()), der::readOctetString(*keyHash),
            certificate.serialNumber()};
}

ByteString makeRequest(const CertId& id, ByteView nonce,
                       const std::optional<Requester>& requester) {
    constexpr uint8_t kDirectoryName = 4;
    const ByteString name =
        requester ? der::explicitTag(
                        1, der::explicitTag(kDirectoryName, requester->certificate.subjectName()))
                  : ByteString();
    const ByteString extensions =
        der::sequence({extension(kNonce, der::octetString(nonce)),
                       extension(kAcceptableResponses, der::sequence({der::oid(kBasicResponse)}))});
    const ByteString request = der::sequence(
        {name, der::sequence({der::sequence({encodeId(id)})}), der::explicitTag(2, extensions)});
    if (!requester) {
        return der::sequence({request});
    }
    const Digest kind = signingDigest(requester->certificate);
    const ByteString signature =
        der::sequence({signatureAlgorithm(requester->key, kind),
                       der::bitString(requester->key.sign(kind, request)),
                       der::explicitTag(0, der::sequence({requester->certificate.encoding()}))});
    return der::sequence({request, der::explicitTag(0, signature)});
}

Response Response::decode(ByteView encoding, const Certificate* issuer) {
    der::FieldReader fields(encoding);
    if (const int status = der::readEnumerated(fields.next()); status != kSuccessful) {
        return {status, {}, {}, {}};
    }
    const auto typeAndBytes = der::readFields(der::readExplicit(0, fields.next()), 2, 2);
    require(der::readOid(typeAndBytes[0]) == kBasicResponse, "not a basic response");
    return readBasicResponse(der::readOctetString(typeAndBytes[1]), issuer);
}

}  // namespace keystead::kit::ocsp
