#include "keystead/kit/cms_syntax.h"

#include <utility>

#include <openssl/asn1t.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include "keystead/kit/asn1.h"

namespace keystead::kit::cms {
namespace {

using AnyList = STACK_OF(ASN1_TYPE);

struct RawContentInfo {
    ASN1_OBJECT* type;
    ASN1_TYPE* content;
};

struct RawEncryptedContentInfo {
    ASN1_OBJECT* type;
    ASN1_TYPE* algorithm;
    ASN1_OCTET_STRING* content;
};

// One record serves the three types; each template fills its own fields.
struct RawMessage {
    ASN1_INTEGER* version;
    AnyList* originatorInfo;
    AnyList* recipientInfos;
    AnyList* digestAlgorithms;
    RawContentInfo* content;
    RawEncryptedContentInfo* encryptedContent;
    AnyList* certificates;
    AnyList* crls;
    AnyList* signerInfos;
    AnyList* unprotectedAttributes;
};
using RawSignedData = RawMessage;
using RawEnvelopedData = RawMessage;
using RawSignedAndEnvelopedData = RawMessage;

struct RawFrame {
    ASN1_OBJECT* type;
    RawMessage* message;
};
using FramedSignedData = RawFrame;
using FramedEnvelopedData = RawFrame;
using FramedSignedAndEnvelopedData = RawFrame;

struct RawSignerInfo {
    ASN1_INTEGER* version;
    ASN1_TYPE* identifier;
    X509_ALGOR* digestAlgorithm;
    AnyList* signedAttributes;
    X509_ALGOR* signatureAlgorithm;
    ASN1_OCTET_STRING* signature;
    AnyList* unsignedAttributes;
};

// clang-format off
ASN1_SEQUENCE(RawContentInfo) = {
    ASN1_SIMPLE(RawContentInfo, type, ASN1_OBJECT),
    ASN1_EXP_OPT(RawContentInfo, content, ASN1_ANY, 0),
} ASN1_SEQUENCE_END(RawContentInfo)

ASN1_SEQUENCE(RawEncryptedContentInfo) = {
    ASN1_SIMPLE(RawEncryptedContentInfo, type, ASN1_OBJECT),
    ASN1_SIMPLE(RawEncryptedContentInfo, algorithm, ASN1_ANY),
    ASN1_IMP(RawEncryptedContentInfo, content, ASN1_OCTET_STRING, 0),
} ASN1_SEQUENCE_END(RawEncryptedContentInfo)

ASN1_SEQUENCE(RawSignedData) = {
    ASN1_SIMPLE(RawMessage, version, ASN1_INTEGER),
    ASN1_SET_OF(RawMessage, digestAlgorithms, ASN1_ANY),
    ASN1_SIMPLE(RawMessage, content, RawContentInfo),
    ASN1_IMP_SET_OF_OPT(RawMessage, certificates, ASN1_ANY, 0),
    ASN1_IMP_SET_OF_OPT(RawMessage, crls, ASN1_ANY, 1),
    ASN1_SET_OF(RawMessage, signerInfos, ASN1_ANY),
} ASN1_SEQUENCE_END(RawSignedData)

ASN1_SEQUENCE(RawEnvelopedData) = {
    ASN1_SIMPLE(RawMessage, version, ASN1_INTEGER),
    ASN1_IMP_SEQUENCE_OF_OPT(RawMessage, originatorInfo, ASN1_ANY, 0),
    ASN1_SET_OF(RawMessage, recipientInfos, ASN1_ANY),
    ASN1_SIMPLE(RawMessage, encryptedContent, RawEncryptedContentInfo),
    ASN1_IMP_SET_OF_OPT(RawMessage, unprotectedAttributes, ASN1_ANY, 1),
} ASN1_SEQUENCE_END(RawEnvelopedData)

ASN1_SEQUENCE(RawSignedAndEnvelopedData) = {
    ASN1_SIMPLE(RawMessage, version, ASN1_INTEGER),
    ASN1_SET_OF(RawMessage, recipientInfos, ASN1_ANY),
    ASN1_SET_OF(RawMessage, digestAlgorithms, ASN1_ANY),
    ASN1_SIMPLE(RawMessage, encryptedContent, RawEncryptedContentInfo),
    ASN1_IMP_SET_OF_OPT(RawMessage, certificates, ASN1_ANY, 0),
    ASN1_IMP_SET_OF_OPT(RawMessage, crls, ASN1_ANY, 1),
    ASN1_SET_OF(RawMessage, signerInfos, ASN1_ANY),
} ASN1_SEQUENCE_END(RawSignedAndEnvelopedData)

ASN1_SEQUENCE(FramedSignedData) = {
    ASN1_SIMPLE(RawFrame, type, ASN1_OBJECT),
    ASN1_EXP(RawFrame, message, RawSignedData, 0),
} ASN1_SEQUENCE_END(FramedSignedData)

ASN1_SEQUENCE(FramedEnvelopedData) = {
    ASN1_SIMPLE(RawFrame, type, ASN1_OBJECT),
    ASN1_EXP(RawFrame, message, RawEnvelopedData, 0),
} ASN1_SEQUENCE_END(FramedEnvelopedData)

ASN1_SEQUENCE(FramedSignedAndEnvelopedData) = {
    ASN1_SIMPLE(RawFrame, type, ASN1_OBJECT),
    ASN1_EXP(RawFrame, message, RawSignedAndEnvelopedData, 0),
} ASN1_SEQUENCE_END(FramedSignedAndEnvelopedData)

ASN1_SEQUENCE(RawSignerInfo) = {
    ASN1_SIMPLE(RawSignerInfo, version, ASN1_INTEGER),
    ASN1_SIMPLE(RawSignerInfo, identifier, ASN1_ANY),
    ASN1_SIMPLE(RawSignerInfo, digestAlgorithm, X509_ALGOR),
    ASN1_IMP_SET_OF_OPT(RawSignerInfo, signedAttributes, ASN1_ANY, 0),
    ASN1_SIMPLE(RawSignerInfo, signatureAlgorithm, X509_ALGOR),
    ASN1_SIMPLE(RawSignerInfo, signature, ASN1_OCTET_STRING),
    ASN1_IMP_SET_OF_OPT(RawSignerInfo, unsignedAttributes, ASN1_ANY, 1),
} ASN1_SEQUENCE_END(RawSignerInfo)

// A ContentInfo begins with an identifier where a bare message has its version.
bool isFramed(ByteView encoding) {
    // clang-format on
    require(!encoding.empty(), "no message");
    const uint8_t* first = encoding.data();
    long length = 0;
    int tag = 0;
    int tagClass = 0;
    constexpr int kMalformed = 0x80;
    const int form = ASN1_get_object(&first, &length, &tag, &tagClass, intSize(encoding.size()));
    check((form & kMalformed) == 0, "cannot decode the message");
    return der::hasTag(encoding.subspan(static_cast<size_t>(first - encoding.data())), der::kOid);
}

asn1::Value<RawMessage> decodeMessage(ByteView encoding, Oid type, const ASN1_ITEM* bare,
                                      const ASN1_ITEM* framed) {
    if (!isFramed(encoding)) {
        return asn1::decode<RawMessage>(bare, encoding);
    }
    const auto frame = asn1::decode<RawFrame>(framed, encoding);
    require(asn1::oidOf(frame->type) == type, "wrong message type");
    return {std::exchange(frame->message, nullptr), asn1::Deleter{bare}};
}

Signatures signaturesOf(const RawMessage& raw) {
    return {asn1::encodeEach(raw.digestAlgorithms), asn1::encodeEach(raw.certificates),
            asn1::encodeEach(raw.crls), asn1::encodeEach(raw.signerInfos)};
}

SealedContent sealedContentOf(const RawMessage& raw) {
    const RawEncryptedContentInfo& info = *raw.encryptedContent;
    return {asn1::encodeEach(raw.recipientInfos), asn1::oidOf(info.type),
            readCipherAlgorithm(der::readAlgorithm(asn1::encode(info.algorithm))),
            ByteString(asn1::view(info.content))};
}

void addOnce(std::vector<ByteString>& elements, const ByteString& element) {
    if (std::ranges::find(elements, element) == elements.end()) {
        elements.push_back(element);
    }
}

ByteString optionalSet(uint8_t number, std::span<const ByteString> elements) {
    return elements.empty() ? ByteString()
                            : der::value(der::constructedTag(number), der::join(elements));
}

}  // namespace

void Signatures::addCertificate(const Certificate& certificate) {
    addOnce(certificates, certificate.encoding());
}

void Signatures::addSigner(const PendingSigner& signer, ByteView signature) {
    signerInfos.push_back(signer.compose(signature));
    addOnce(digestAlgorithms, digestAlgorithm(signer.digest()));
    addCertificate(signer.certificate());
}

ByteString Signatures::encodeDigestAlgorithms() const {
    return asn1::setOf(digestAlgorithms);
}

// These sets keep the order of addition, by which callers tell the signers apart.
ByteString Signatures::encodeTail() const {
    return der::concat({optionalSet(0, certificates), optionalSet(1, crls),
                        der::value(der::kSet, der::join(signerInfos))});
}

SignedData readSignedData(ByteView encoding) {
    const auto raw = decodeMessage(encoding, oids::kSignedData, ASN1_ITEM_rptr(RawSignedData),
                                   ASN1_ITEM_rptr(FramedSignedData));
    SignedData message{asn1::numberOf(raw->version), asn1::oidOf(raw->content->type), std::nullopt,
                       false, signaturesOf(*raw)};
    if (const ASN1_TYPE* content = raw->content->content) {
        message.unwrappedContent = content->type != V_ASN1_OCTET_STRING;
        require(!message.unwrappedContent ||
                    (content->type == V_ASN1_SEQUENCE && message.contentType != oids::kData),
                "the content does not fit its type");
        message.content = ByteString(asn1::view(content->value.asn1_string));
    }
    return message;
}

SealedContent readEnvelopedData(ByteView encoding) {
    return sealedContentOf(*decodeMessage(encoding, oids::kEnvelopedData,
                                          ASN1_ITEM_rptr(RawEnvelopedData),
                                          ASN1_ITEM_rptr(FramedEnvelopedData)));
}

SignedAndEnvelopedData readSignedAndEnvelopedData(ByteView encoding) {
    const auto raw = decodeMessage(encoding, oids::kSignedAndEnvelopedData,
                                   ASN1_ITEM_rptr(RawSignedAndEnvelopedData),
                                   ASN1_ITEM_rptr(FramedSignedAndEnvelopedData));
    return {sealedContentOf(*raw), signaturesOf(*raw)};
}

ByteString encodeSignerInfo(ByteView identifier, ByteView digestAlgorithm,
                            std::span<const ByteString> signedAttributes,
                            ByteView signatureAlgorithm, ByteView signature) {
    const auto info = asn1::create<RawSignerInfo>(ASN1_ITEM_rptr(RawSignerInfo));
    check(ASN1_INTEGER_set(info->version, 1), "cannot encode a signer");
    ASN1_TYPE_free(info->identifier);
    info->identifier = asn1::any(identifier).release();
    const auto algorithmOf = [](ByteView encoding) {
        return asn1::decode<X509_ALGOR>(ASN1_ITEM_rptr(X509_ALGOR), encoding);
    };
    check(X509_ALGOR_copy(info->digestAlgorithm, algorithmOf(digestAlgorithm).get()) &&
              X509_ALGOR_copy(info->signatureAlgorithm, algorithmOf(signatureAlgorithm).get()),
          "cannot encode a signer");
    if (!signedAttributes.empty()) {
        info->signedAttributes = check(sk_ASN1_TYPE_new_null(), "out of memory");
        for (const ByteString& attribute : signedAttributes) {
            auto element = asn1::any(attribute);
            check(sk_ASN1_TYPE_push(info->signedAttributes, element.get()), "out of memory");
            static_cast<void>(element.release());
        }
    }
    asn1::setBytes(info->signature, signature);
    return asn1::encode(ASN1_ITEM_rptr(RawSignerInfo), info.get());
}

SignerInfo readSignerInfo(ByteView encoding) {
    const auto raw = asn1::decode<RawSignerInfo>(ASN1_ITEM_rptr(RawSignerInfo), encoding);
    SignerInfo info{asn1::encode(raw->identifier), asn1::oidOf(raw->digestAlgorithm->algorithm),
                    std::nullopt, asn1::oidOf(raw->signatureAlgorithm->algorithm),
                    ByteString(asn1::view(raw->signature))};
    if (raw->signedAttributes) {
        info.signedAttributes = asn1::encodeEach(raw->signedAttributes);
    }
    return info;
}

bool identifies(ByteView identifier, const Certificate& certificate) {
    if (der::hasTag(identifier, der::primitiveTag(0))) {
        return certificate.subjectKeyId() == ByteString(der::contents(identifier));
    }
    const auto named =
        asn1::decode<PKCS7_ISSUER_AND_SERIAL>(ASN1_ITEM_rptr(PKCS7_ISSUER_AND_SERIAL), identifier);
    return ASN1_INTEGER_cmp(named->serial, X509_get0_serialNumber(certificate.native())) == 0 &&
           X509_NAME_cmp(named->issuer, X509_get_issuer_name(certificate.native())) == 0;
}

der::Nest encryptedContentInfo(Oid contentType, const CipherKey& key, ByteView cipherText) {
    return der::Nest(cipherText)
        .wrap(der::primitiveTag(0))
        .wrap(der::kSequence,
              der::concat({der::oid(contentType), cipherAlgorithm(key.cipher, key.iv)}));
}

ByteString frame(der::Nest message, Oid type, Framing framing) {
    if (framing == Framing::ContentInfo) {
        message.wrap(der::constructedTag(0)).wrap(der::kSequence, der::oid(type));
    }
    return message.encoding();
}

}  // namespace keystead::kit::cms
