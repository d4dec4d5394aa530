#include "keystead/kit/cmp/bodies.h"

#include <utility>

#include <openssl/asn1t.h>
#include <openssl/crmf.h>
#include <openssl/x509v3.h>

#include "keystead/kit/asn1.h"
#include "keystead/kit/cipher.h"
#include "keystead/kit/field_reader.h"
#include "keystead/kit/identity.h"
#include "keystead/kit/lists.h"

namespace keystead::kit::cmp {
namespace {

constexpr Oid kOldCertId = "1.3.6.1.5.5.7.5.1.5";
constexpr Oid kProtocolEncrKey = "1.3.6.1.5.5.7.5.1.6";

using asn1::PublicKeyInfo;
using asn1::PublicKeyInfo_it;

// An AttributeTypeAndValue, with the value as it is encoded.
struct TypeAndValue {
    ASN1_OBJECT* type;
    ASN1_TYPE* value;
};

// The only field of a CertTemplate that requests fill.
struct CertTemplate {
    PublicKeyInfo* publicKey;
};

struct CertRequest {
    ASN1_INTEGER* certReqId;
    CertTemplate* certTemplate;
    OPENSSL_STACK* controls;  // Of TypeAndValue; none when null.
};

struct CertReqMsg {
    CertRequest* certReq;
    ASN1_TYPE* popo;         // Its encoding as it is.
    OPENSSL_STACK* regInfo;  // Of TypeAndValue; none when null.
};

struct CertStatus {
    ASN1_OCTET_STRING* certHash;
    ASN1_INTEGER* certReqId;
};

// RevDetails as RFC 2510 has it, with the reason as a BIT STRING of ReasonFlags.
struct RevDetails {
    OSSL_CRMF_CERTTEMPLATE* certDetails;
    ASN1_BIT_STRING* revocationReason;
};

// POPOSigningKeyInput, from a sender's name.
struct PopInput {
    GENERAL_NAME* sender;
    ASN1_TYPE* publicKey;  // Its encoding as it is.
};

struct PopSigningKey {
    PopInput* poposkInput;
    X509_ALGOR* algorithmIdentifier;
    ASN1_BIT_STRING* signature;
};

struct VidContent {
    ASN1_TYPE* vid;  // Its encoding as it is.
    ASN1_BIT_STRING* random;
};

struct EncryptedVid {
    X509_ALGOR* hashAlgorithm;
    X509_ALGOR* keyAlgorithm;
    ASN1_TYPE* recipient;  // IssuerAndSerialNumber, as the certificate gives it.
    ASN1_OCTET_STRING* cipherText;
};

// clang-format off
ASN1_SEQUENCE(VidContent) = {
    ASN1_SIMPLE(VidContent, vid, ASN1_ANY),
    ASN1_SIMPLE(VidContent, random, ASN1_BIT_STRING),
} ASN1_SEQUENCE_END(VidContent)

ASN1_SEQUENCE(EncryptedVid) = {
    ASN1_EXP(EncryptedVid, hashAlgorithm, X509_ALGOR, 1),
    ASN1_EXP(EncryptedVid, keyAlgorithm, X509_ALGOR, 2),
    ASN1_EXP(EncryptedVid, recipient, ASN1_ANY, 3),
    ASN1_EXP(EncryptedVid, cipherText, ASN1_OCTET_STRING, 4),
} ASN1_SEQUENCE_END(EncryptedVid)

ASN1_SEQUENCE(PopInput) = {
    ASN1_EXP(PopInput, sender, GENERAL_NAME, 0),
    ASN1_SIMPLE(PopInput, publicKey, ASN1_ANY),
} ASN1_SEQUENCE_END(PopInput)

ASN1_SEQUENCE(PopSigningKey) = {
    ASN1_IMP(PopSigningKey, poposkInput, PopInput, 0),
    ASN1_SIMPLE(PopSigningKey, algorithmIdentifier, X509_ALGOR),
    ASN1_SIMPLE(PopSigningKey, signature, ASN1_BIT_STRING),
} ASN1_SEQUENCE_END(PopSigningKey)

// The signature choice of ProofOfPossession.
ASN1_ITEM_TEMPLATE(PopSignature) =
    ASN1_EX_TEMPLATE_TYPE(ASN1_TFLG_IMPLICIT, 1, PopSignature, PopSigningKey)
ASN1_ITEM_TEMPLATE_END(PopSignature)

ASN1_SEQUENCE(TypeAndValue) = {
    ASN1_SIMPLE(TypeAndValue, type, ASN1_OBJECT),
    ASN1_SIMPLE(TypeAndValue, value, ASN1_ANY),
} ASN1_SEQUENCE_END(TypeAndValue)

ASN1_SEQUENCE(CertTemplate) = {
    ASN1_IMP_OPT(CertTemplate, publicKey, PublicKeyInfo, 6),
} ASN1_SEQUENCE_END(CertTemplate)

ASN1_SEQUENCE(CertRequest) = {
    ASN1_SIMPLE(CertRequest, certReqId, ASN1_INTEGER),
    ASN1_SIMPLE(CertRequest, certTemplate, CertTemplate),
    ASN1_SEQUENCE_OF_OPT(CertRequest, controls, TypeAndValue),
} ASN1_SEQUENCE_END(CertRequest)

ASN1_SEQUENCE(CertReqMsg) = {
    ASN1_SIMPLE(CertReqMsg, certReq, CertRequest),
    ASN1_OPT(CertReqMsg, popo, ASN1_ANY),
    ASN1_SEQUENCE_OF_OPT(CertReqMsg, regInfo, TypeAndValue),
} ASN1_SEQUENCE_END(CertReqMsg)

ASN1_SEQUENCE(CertStatus) = {
    ASN1_SIMPLE(CertStatus, certHash, ASN1_OCTET_STRING),
    ASN1_SIMPLE(CertStatus, certReqId, ASN1_INTEGER),
} ASN1_SEQUENCE_END(CertStatus)

ASN1_SEQUENCE(RevDetails) = {
    ASN1_SIMPLE(RevDetails, certDetails, OSSL_CRMF_CERTTEMPLATE),
    ASN1_SIMPLE(RevDetails, revocationReason, ASN1_BIT_STRING),
} ASN1_SEQUENCE_END(RevDetails)
    // clang-format on

    // The CertId of a certificate, which names its issuer as a directory name.
    ByteString certificateId(const Certificate& certificate) {
    const auto issuer =
        asn1::decode<X509_NAME>(ASN1_ITEM_rptr(X509_NAME), certificate.issuerName());
    const Handle<ASN1_INTEGER, ASN1_INTEGER_free> serialNumber(
        check(ASN1_INTEGER_new(), "out of memory"));
    asn1::setIntegerContents(serialNumber.get(), certificate.serialNumber());
    const Handle<OSSL_CRMF_CERTID, OSSL_CRMF_CERTID_free> id(check(
        OSSL_CRMF_CERTID_gen(issuer.get(), serialNumber.get()), "cannot encode a certificate ID"));
    return asn1::encode(ASN1_ITEM_rptr(OSSL_CRMF_CERTID), id.get());
}

// Appends to `list`, which is made when it is null.
void append(OPENSSL_STACK*& list, Oid type, ByteView value) {
    auto entry = asn1::create<TypeAndValue>(ASN1_ITEM_rptr(TypeAndValue));
    ASN1_OBJECT_free(std::exchange(entry->type, nullptr));
    entry->type = asn1::object(type).release();
    ASN1_TYPE_free(std::exchange(entry->value, nullptr));
    entry->value = asn1::any(value).release();
    if (!list) {
        list = check(OPENSSL_sk_new_null(), "out of memory");
    }
    check(OPENSSL_sk_push(list, entry.get()), "out of memory");
    static_cast<void>(entry.release());
}

ByteString encodeRequest(const CertificateRequest& request) {
    const auto message = asn1::create<CertReqMsg>(ASN1_ITEM_rptr(CertReqMsg));
    CertRequest* body = message->certReq;
    check(ASN1_INTEGER_set_int64(body->certReqId, request.id), "cannot encode an integer");
    if (request.key) {
        body->certTemplate->publicKey =
            asn1::decode<PublicKeyInfo>(ASN1_ITEM_rptr(PublicKeyInfo), request.key->key.encoding())
                .release();
        if (!request.key->proof.empty()) {
            message->popo = asn1::any(request.key->proof).release();
        }
    }
    if (request.predecessor) {
        append(body->controls, kOldCertId, certificateId(*request.predecessor));
    }
    if (request.encipherFor) {
        append(body->controls, kProtocolEncrKey, request.encipherFor->encoding());
    }
    if (!request.encryptedVid.empty()) {
        append(message->regInfo, oids::kEncryptedVid, request.encryptedVid);
    }
    return asn1::encode(ASN1_ITEM_rptr(CertReqMsg), message.get());
}

CertifiedPair readPair(int id, ByteView encoding) {
    der::FieldReader fields(encoding);
    Certificate certificate(der::readExplicit(0, fields.next()));
    return {id, std::move(certificate), ByteString(fields.nextExplicit(0).value_or(ByteView()))};
}

}  // namespace

namespace {

// The sender is the mailbox " ", which is how the CA's peers fill it.
void fillPopInput(PopInput* input, const PublicKey& key) {
    Handle<ASN1_IA5STRING, ASN1_IA5STRING_free> mailbox(
        check(ASN1_IA5STRING_new(), "out of memory"));
    asn1::setBytes(mailbox.get(), platform::asBytes(" "));
    GENERAL_NAME_free(std::exchange(input->sender, nullptr));
    input->sender = check(GENERAL_NAME_new(), "out of memory");
    GENERAL_NAME_set0_value(input->sender, GEN_EMAIL, mailbox.release());
    ASN1_TYPE_free(std::exchange(input->publicKey, nullptr));
    input->publicKey = asn1::any(key.encoding()).release();
}

}  // namespace

ByteString makePop(const PublicKey& key) {
    const auto input = asn1::create<PopInput>(ASN1_ITEM_rptr(PopInput));
    fillPopInput(input.get(), key);
    return asn1::encode(ASN1_ITEM_rptr(PopInput), input.get());
}

ByteString composePop(const PublicKey& key, ByteView signature) {
    const auto pop = asn1::create<PopSigningKey>(ASN1_ITEM_rptr(PopSigningKey));
    fillPopInput(pop->poposkInput, key);
    X509_ALGOR_free(std::exchange(pop->algorithmIdentifier, nullptr));
    pop->algorithmIdentifier =
        asn1::decode<X509_ALGOR>(ASN1_ITEM_rptr(X509_ALGOR), signatureAlgorithm(key, Digest::Sha1))
            .release();
    asn1::setBits(pop->signature, signature);
    return asn1::encode(ASN1_ITEM_rptr(PopSignature), pop.get());
}

ProvenKey ProvenKey::of(const PrivateKey& key) {
    const PublicKey publicKey = key.publicKey();
    return {publicKey, composePop(publicKey, key.sign(Digest::Sha1, makePop(publicKey)))};
}

ByteString encodeRequests(std::span<const CertificateRequest> requests) {
    require(!requests.empty(), "the CA's environment names no certificate to request");
    std::vector<ByteString> messages;
    for (const CertificateRequest& request : requests) {
        messages.push_back(encodeRequest(request));
    }
    return asn1::sequenceOf(messages);
}

ByteString makeEncryptedVid(const Certificate& recipient, std::string_view idn, ByteView random) {
    const auto content = asn1::create<VidContent>(ASN1_ITEM_rptr(VidContent));
    // The subscriber's random: its copy is wiped before OpenSSL frees it.
    const struct Wiped {
        VidContent* content;
        ~Wiped() { asn1::wipe(content->random); }
    } wiped{content.get()};
    ASN1_TYPE_free(std::exchange(content->vid, nullptr));
    content->vid = asn1::any(Vid::compute(Digest::Sha1, idn, random).encoding()).release();
    asn1::setBits(content->random, random);
    const auto encrypted = asn1::create<EncryptedVid>(ASN1_ITEM_rptr(EncryptedVid));
    check(X509_ALGOR_copy(encrypted->hashAlgorithm, asn1::algorithm(oids::kSha1).get()),
          "cannot encode an algorithm");
    asn1::setAlgorithmWithNull(encrypted->keyAlgorithm, oids::kRsa);
    ASN1_TYPE_free(std::exchange(encrypted->recipient, nullptr));
    encrypted->recipient = asn1::any(recipient.issuerAndSerialNumber()).release();
    asn1::setBytes(encrypted->cipherText, recipient.publicKey().encrypt(asn1::encode(
                                              ASN1_ITEM_rptr(VidContent), content.get())));
    return asn1::encode(ASN1_ITEM_rptr(EncryptedVid), encrypted.get());
}

ByteString encodeRevocations(std::span<const Certificate> certificates, int reasonBit) {
    const uint8_t flags[] = {static_cast<uint8_t>(0x80 >> reasonBit), 0};
    std::vector<ByteString> details;
    for (const Certificate& certificate : certificates) {
        const auto detail = asn1::create<RevDetails>(ASN1_ITEM_rptr(RevDetails));
        const Handle<ASN1_INTEGER, ASN1_INTEGER_free> serialNumber(
            check(ASN1_INTEGER_new(), "out of memory"));
        asn1::setIntegerContents(serialNumber.get(), certificate.serialNumber());
        check(OSSL_CRMF_CERTTEMPLATE_fill(detail->certDetails, nullptr, nullptr, nullptr,
                                          serialNumber.get()),
              "cannot encode a certificate template");
        asn1::setBits(detail->revocationReason, flags);
        details.push_back(asn1::encode(ASN1_ITEM_rptr(RevDetails), detail.get()));
    }
    return asn1::sequenceOf(details);
}

PrivateKey CertifiedPair::decipherKey(const PrivateKey& recipient) const {
    require(!encipheredKey.empty(), "the CA sent no private key");
    der::FieldReader fields(encipheredKey);
    fields.nextImplicit(0, der::kSequence);  // intendedAlg
    const auto cipher = fields.nextImplicit(1, der::kSequence);
    const auto encryptedKey = fields.nextImplicit(2, der::kBitString);
    fields.nextImplicit(3, der::kSequence);     // keyAlg
    fields.nextImplicit(4, der::kOctetString);  // valueHint
    if (!cipher || !encryptedKey) {
        throw Error("the private key comes without its cipher and key");
    }
    const CipherParameters parameters = readCipherAlgorithm(der::readAlgorithm(*cipher));
    const CipherKey key{parameters.cipher, recipient.decrypt(der::readBitString(*encryptedKey)),
                        parameters.iv};
    PrivateKey privateKey(decrypt(key, der::readBitString(fields.next())));
    privateKey.checkPair(certificate.publicKey());
    return privateKey;
}

ByteString encodeConfirmation(std::span<const CertifiedPair> pairs) {
    std::vector<ByteString> statuses;
    for (const CertifiedPair& pair : pairs) {
        const Digest kind =
            digestOfSignature(pair.certificate.signatureAlgorithm()).value_or(Digest::Sha256);
        const auto status = asn1::create<CertStatus>(ASN1_ITEM_rptr(CertStatus));
        asn1::setBytes(status->certHash, digest(kind, pair.certificate.encoding()));
        check(ASN1_INTEGER_set_int64(status->certReqId, pair.id), "cannot encode an integer");
        statuses.push_back(asn1::encode(ASN1_ITEM_rptr(CertStatus), status.get()));
    }
    return asn1::sequenceOf(statuses);
}

Certified readCertified(ByteView ipOrKup) {
    der::FieldReader fields(ipOrKup);
    Certified result;
    if (const auto caPubs = fields.nextExplicit(1)) {
        result.caPubs = makeCaList(readCaList(*caPubs));
    }
    for (const ByteString& encoding : der::readSequence(fields.next())) {
        der::FieldReader response(encoding);
        const int64_t id = der::readInteger(response.next());
        require(std::in_range<int>(id), "a response to no request");
        result.status = PkiStatus::decode(response.next());
        if (!result.status.accepted()) {
            break;
        }
        result.pairs.push_back(readPair(static_cast<int>(id), response.next()));
    }
    return result;
}

Certified readRecovered(ByteView krp) {
    der::FieldReader fields(krp);
    Certified result{PkiStatus::decode(fields.next()), {}, {}};
    if (result.status.accepted()) {
        fields.nextExplicit(0);  // newSigCert
        fields.nextExplicit(1);  // caCerts
        const auto history = der::readSequence(fields.nextExplicit(2).value_or(ByteView()));
        require(!history.empty(), "the key history is empty");
        result.pairs.push_back(readPair(kKmRequest, history.back()));
    }
    return result;
}

PkiStatus readRevoked(ByteView rp) {
    const auto statuses = der::readSequence(der::FieldReader(rp).next());
    require(!statuses.empty(), "the reply has no status");
    for (const ByteString& encoding : statuses) {
        if (auto status = PkiStatus::decode(encoding); !status.accepted()) {
            return status;
        }
    }
    return {};
}

}  // namespace keystead::kit::cmp
