#include "keystead/kit/ocsp.h"

#include <openssl/asn1t.h>
#include <openssl/x509v3.h>

#include "keystead/kit/asn1.h"
#include "keystead/kit/field_reader.h"
#include "keystead/kit/lists.h"

namespace keystead::kit::ocsp {
namespace {

// The request's side of RFC 6960, 4.1.1, for one certificate.
struct RawCertId {
    X509_ALGOR* algorithm;
    ASN1_OCTET_STRING* nameHash;
    ASN1_OCTET_STRING* keyHash;
    ASN1_INTEGER* serialNumber;
};

struct RawRequest {
    RawCertId* id;
    STACK_OF(X509_EXTENSION) * extensions;
};

struct RawTbsRequest {
    ASN1_INTEGER* version;
    GENERAL_NAME* requestor;
    OPENSSL_STACK* requests;
    STACK_OF(X509_EXTENSION) * extensions;
};

struct RawSignature {
    X509_ALGOR* algorithm;
    ASN1_BIT_STRING* value;
    STACK_OF(ASN1_TYPE) * certificates;
};

struct RawOcspRequest {
    RawTbsRequest* tbs;
    RawSignature* signature;
};

// clang-format off
ASN1_SEQUENCE(RawCertId) = {
    ASN1_SIMPLE(RawCertId, algorithm, X509_ALGOR),
    ASN1_SIMPLE(RawCertId, nameHash, ASN1_OCTET_STRING),
    ASN1_SIMPLE(RawCertId, keyHash, ASN1_OCTET_STRING),
    ASN1_SIMPLE(RawCertId, serialNumber, ASN1_INTEGER),
} ASN1_SEQUENCE_END(RawCertId)

ASN1_SEQUENCE(RawRequest) = {
    ASN1_SIMPLE(RawRequest, id, RawCertId),
    ASN1_EXP_SEQUENCE_OF_OPT(RawRequest, extensions, X509_EXTENSION, 0),
} ASN1_SEQUENCE_END(RawRequest)

ASN1_SEQUENCE(RawTbsRequest) = {
    ASN1_EXP_OPT(RawTbsRequest, version, ASN1_INTEGER, 0),
    ASN1_EXP_OPT(RawTbsRequest, requestor, GENERAL_NAME, 1),
    ASN1_SEQUENCE_OF(RawTbsRequest, requests, RawRequest),
    ASN1_EXP_SEQUENCE_OF_OPT(RawTbsRequest, extensions, X509_EXTENSION, 2),
} ASN1_SEQUENCE_END(RawTbsRequest)

ASN1_SEQUENCE(RawSignature) = {
    ASN1_SIMPLE(RawSignature, algorithm, X509_ALGOR),
    ASN1_SIMPLE(RawSignature, value, ASN1_BIT_STRING),
    ASN1_EXP_SEQUENCE_OF_OPT(RawSignature, certificates, ASN1_ANY, 0),
} ASN1_SEQUENCE_END(RawSignature)

ASN1_SEQUENCE(RawOcspRequest) = {
    ASN1_SIMPLE(RawOcspRequest, tbs, RawTbsRequest),
    ASN1_EXP_OPT(RawOcspRequest, signature, RawSignature, 0),
} ASN1_SEQUENCE_END(RawOcspRequest)
    // clang-format on

    constexpr Oid kBasicResponse = "1.3.6.1.5.5.7.48.1.1";
constexpr Oid kNonce = "1.3.6.1.5.5.7.48.1.2";
constexpr Oid kAcceptableResponses = "1.3.6.1.5.5.7.48.1.4";
constexpr size_t kMostCertificates = 32;

template <class T>
void push(void* stack, asn1::Value<T> element) {
    check(OPENSSL_sk_push(static_cast<OPENSSL_STACK*>(stack), element.get()), "out of memory");
    static_cast<void>(element.release());
}

void addExtension(RawTbsRequest& tbs, Oid type, const ByteString& value) {
    const auto octets = asn1::create<ASN1_OCTET_STRING>(ASN1_ITEM_rptr(ASN1_OCTET_STRING));
    asn1::setBytes(octets.get(), value);
    asn1::Value<X509_EXTENSION> extension(
        check(X509_EXTENSION_create_by_OBJ(nullptr, asn1::object(type).get(), 0, octets.get()),
              "cannot encode an extension"),
        asn1::Deleter{ASN1_ITEM_rptr(X509_EXTENSION)});
    if (!tbs.extensions) {
        tbs.extensions = check(sk_X509_EXTENSION_new_null(), "out of memory");
    }
    push(tbs.extensions, std::move(extension));
}

asn1::Value<RawRequest> encodeId(const CertId& id) {
    auto request = asn1::create<RawRequest>(ASN1_ITEM_rptr(RawRequest));
    asn1::setAlgorithmWithNull(request->id->algorithm, digestOid(Digest::Sha1));
    asn1::setBytes(request->id->nameHash, id.issuerNameHash);
    asn1::setBytes(request->id->keyHash, id.issuerKeyHash);
    asn1::setIntegerContents(request->id->serialNumber, id.serialNumber);
    return request;
}

asn1::Value<RawTbsRequest> encodeTbs(const CertId& id, ByteView nonce,
                                     const std::optional<Requester>& requester) {
    auto tbs = asn1::create<RawTbsRequest>(ASN1_ITEM_rptr(RawTbsRequest));
    if (requester) {
        auto name = asn1::create<GENERAL_NAME>(ASN1_ITEM_rptr(GENERAL_NAME));
        GENERAL_NAME_set0_value(
            name.get(), GEN_DIRNAME,
            check(X509_NAME_dup(X509_get_subject_name(requester->certificate.native())),
                  "out of memory"));
        tbs->requestor = name.release();
    }
    push(tbs->requests, encodeId(id));
    const auto nonceValue = asn1::create<ASN1_OCTET_STRING>(ASN1_ITEM_rptr(ASN1_OCTET_STRING));
    asn1::setBytes(nonceValue.get(), nonce);
    addExtension(*tbs, kNonce, asn1::encode(ASN1_ITEM_rptr(ASN1_OCTET_STRING), nonceValue.get()));
    const auto types = asn1::create<ASN1_SEQUENCE_ANY>(ASN1_ITEM_rptr(ASN1_SEQUENCE_ANY));
    auto basic = asn1::create<ASN1_TYPE>(ASN1_ITEM_rptr(ASN1_ANY));
    ASN1_TYPE_set(basic.get(), V_ASN1_OBJECT, asn1::object(kBasicResponse).release());
    push(types.get(), std::move(basic));
    addExtension(*tbs, kAcceptableResponses,
                 asn1::encode(ASN1_ITEM_rptr(ASN1_SEQUENCE_ANY), types.get()));
    return tbs;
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
    } else {
        fields.next();  // unknown
    }
    answer.thisUpdate = der::readTime(fields.next());
    if (const auto nextUpdate = fields.nextExplicit(0)) {
        answer.nextUpdate = der::readTime(*nextUpdate);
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
    const auto request = asn1::create<RawOcspRequest>(ASN1_ITEM_rptr(RawOcspRequest));
    auto tbs = encodeTbs(id, nonce, requester);
    ASN1_item_free(reinterpret_cast<ASN1_VALUE*>(request->tbs), ASN1_ITEM_rptr(RawTbsRequest));
    request->tbs = tbs.release();
    if (requester) {
        const Digest kind = signingDigest(requester->certificate);
        const ByteString tbs = asn1::encode(ASN1_ITEM_rptr(RawTbsRequest), request->tbs);
        auto signature = asn1::create<RawSignature>(ASN1_ITEM_rptr(RawSignature));
        check(X509_ALGOR_copy(signature->algorithm,
                              asn1::decode<X509_ALGOR>(ASN1_ITEM_rptr(X509_ALGOR),
                                                       signatureAlgorithm(requester->key, kind))
                                  .get()),
              "cannot encode the signature");
        asn1::setBits(signature->value, requester->key.sign(kind, tbs));
        signature->certificates = check(sk_ASN1_TYPE_new_null(), "out of memory");
        push(signature->certificates, asn1::any(requester->certificate.encoding()));
        request->signature = signature.release();
    }
    return asn1::encode(ASN1_ITEM_rptr(RawOcspRequest), request.get());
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
