/*
 * Encodes and decodes the messages through OpenSSL item templates laid over plain C records. A
 * writer creates an empty record, fills its sets from finished encodings, lends it the large
 * content and encodes it, bare or inside a frame. A reader looks at the first inner element to
 * choose between the bare and the framed template, decodes into a record and copies the fields
 * into the kit's own values. Set elements stay undecoded as ASN1_ANY on the way, and a signer's
 * own structure has a separate record and its own pair of functions.
 */
#include "keystead/kit/cms_syntax.h"

#include <utility>

#include <openssl/asn1t.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include "keystead/kit/asn1.h"

namespace keystead::kit::cms {
namespace {

using AnyList = STACK_OF(ASN1_TYPE);

// In a detached message `content` is null, which the template allows by marking the field
// optional.
struct RawContentInfo {
    ASN1_OBJECT* type;
    ASN1_TYPE* content;
};

// The algorithm is held undecoded, so that its parameters reach readCipherAlgorithm whatever their
// form. The content is not optional here: a message without cipher-text does not decode.
struct RawEncryptedContentInfo {
    ASN1_OBJECT* type;
    ASN1_TYPE* algorithm;
    ASN1_OCTET_STRING* content;
};

// One record serves the three types; each template fills its own fields.
struct RawMessage {
    ASN1_INTEGER* version;
    // Read by the EnvelopedData template alone; no writer fills it, and sealedContentOf does not
    // pass it on.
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

// Who owns the two pointers depends on the direction: a decoded frame owns them and frees them
// with its template, while encodeFramed borrows both for the length of one call.
struct RawFrame {
    ASN1_OBJECT* type;
    RawMessage* message;
};
using FramedSignedData = RawFrame;
using FramedEnvelopedData = RawFrame;
using FramedSignedAndEnvelopedData = RawFrame;

struct RawSignerInfo {
    ASN1_INTEGER* version;
    // Undecoded because it is a choice, either a SEQUENCE of issuer and serial number or a key ID
    // under tag [0]; identifies() tells them apart by the tag.
    ASN1_TYPE* identifier;
    X509_ALGOR* digestAlgorithm;
    AnyList* signedAttributes;
    X509_ALGOR* signatureAlgorithm;
    ASN1_OCTET_STRING* signature;
    AnyList* unsignedAttributes;
};

// A SET OF that is written in its own order, by which callers tell its elements apart: a SEQUENCE
// OF under the tag of a SET. The certificates and lists, under tags of their own, are SEQUENCE OFs
// too.
#define ORDERED_SET_OF(stname, field)                                                        \
    ASN1_EX_TYPE(ASN1_TFLG_SEQUENCE_OF | ASN1_TFLG_IMPTAG | ASN1_TFLG_UNIVERSAL, V_ASN1_SET, \
                 stname, field, ASN1_ANY)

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
    ASN1_IMP_SEQUENCE_OF_OPT(RawMessage, certificates, ASN1_ANY, 0),
    ASN1_IMP_SEQUENCE_OF_OPT(RawMessage, crls, ASN1_ANY, 1),
    ORDERED_SET_OF(RawMessage, signerInfos),
} ASN1_SEQUENCE_END(RawSignedData)

ASN1_SEQUENCE(RawEnvelopedData) = {
    ASN1_SIMPLE(RawMessage, version, ASN1_INTEGER),
    ASN1_IMP_SEQUENCE_OF_OPT(RawMessage, originatorInfo, ASN1_ANY, 0),
    ORDERED_SET_OF(RawMessage, recipientInfos),
    ASN1_SIMPLE(RawMessage, encryptedContent, RawEncryptedContentInfo),
    ASN1_IMP_SET_OF_OPT(RawMessage, unprotectedAttributes, ASN1_ANY, 1),
} ASN1_SEQUENCE_END(RawEnvelopedData)

ASN1_SEQUENCE(RawSignedAndEnvelopedData) = {
    ASN1_SIMPLE(RawMessage, version, ASN1_INTEGER),
    ORDERED_SET_OF(RawMessage, recipientInfos),
    ASN1_SET_OF(RawMessage, digestAlgorithms, ASN1_ANY),
    ASN1_SIMPLE(RawMessage, encryptedContent, RawEncryptedContentInfo),
    ASN1_IMP_SEQUENCE_OF_OPT(RawMessage, certificates, ASN1_ANY, 0),
    ASN1_IMP_SEQUENCE_OF_OPT(RawMessage, crls, ASN1_ANY, 1),
    ORDERED_SET_OF(RawMessage, signerInfos),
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
    // ASN1_get_object moves `first` past the outer tag and length, so its distance from the start
    // is the size of that header. For 30 82 01 00 06 ... the distance is 4 and the byte there is
    // 06, an OBJECT IDENTIFIER, so the message is framed; a bare one has 02 there.
    const uint8_t* first = encoding.data();
    long length = 0;
    int tag = 0;
    int tagClass = 0;
    constexpr int kMalformed = 0x80;
    const int form = ASN1_get_object(&first, &length, &tag, &tagClass, intSize(encoding.size()));
    // Only the error bit is tested. A BER message of indefinite length gives 0x21 and passes,
    // which der::contents would refuse.
    check((form & kMalformed) == 0, "cannot decode the message");
    return der::hasTag(encoding.subspan(static_cast<size_t>(first - encoding.data())), der::kOid);
}

asn1::Value<RawMessage> decodeMessage(ByteView encoding, Oid type, const ASN1_ITEM* bare,
                                      const ASN1_ITEM* framed) {
    if (!isFramed(encoding)) {
        return asn1::decode<RawMessage>(bare, encoding);
    }
    // The whole frame is decoded before its type is compared, so a frame of another type may
    // already fail here, with a decoding error, when its message does not fit the template.
    const auto frame = asn1::decode<RawFrame>(framed, encoding);
    require(asn1::oidOf(frame->type) == type, "wrong message type");
    // Takes the message out of the frame, which would otherwise free it on return. The bare
    // template is the one the frame's template refers to, so it is also the right one to free the
    // message with.
    return {std::exchange(frame->message, nullptr), asn1::Deleter{bare}};
}

Signatures signaturesOf(const RawMessage& raw) {
    // The values are matched by position and have the same type, so their order must stay that of
    // the fields in Signatures; a swap would still compile.
    return {asn1::encodeEach(raw.digestAlgorithms), asn1::encodeEach(raw.certificates),
            asn1::encodeEach(raw.crls), asn1::encodeEach(raw.signerInfos)};
}

// Copies everything out, so the result does not depend on the record. `raw` must come from one of
// the two templates with encrypted content, as the pointer is followed without a test.
SealedContent sealedContentOf(const RawMessage& raw) {
    const RawEncryptedContentInfo& info = *raw.encryptedContent;
    return {asn1::encodeEach(raw.recipientInfos), asn1::oidOf(info.type),
            readCipherAlgorithm(der::readAlgorithm(asn1::encode(info.algorithm))),
            ByteString(asn1::view(info.content))};
}

void addOnce(std::vector<ByteString>& elements, const ByteString& element) {
    // Compares whole encodings, one by one. Three signers with the same digest leave a single
    // algorithm in the list.
    if (std::ranges::find(elements, element) == elements.end()) {
        elements.push_back(element);
    }
}

// Each element as it is encoded, added to `list`, which is made when it is null; an empty list
// stays null, which leaves an OPTIONAL field out.
void fill(AnyList*& list, std::span<const ByteString> encodings) {
    for (const ByteString& encoding : encodings) {
        // OpenSSL creates mandatory sets as empty stacks and leaves optional ones null. A message
        // without signers therefore still has its signerInfos, written as the empty SET 31 00.
        if (!list) {
            list = check(sk_ASN1_TYPE_new_null(), "out of memory");
        }
        auto element = asn1::any(encoding);
        // A failed push does not take the element, so the handle keeps it until the push has
        // succeeded and lets go only afterwards. Releasing earlier would leak it on failure,
        // releasing never would free it twice.
        check(sk_ASN1_TYPE_push(list, element.get()), "out of memory");
        static_cast<void>(element.release());
    }
}

void fillSignatures(RawMessage& raw, const Signatures& signatures) {
    fill(raw.digestAlgorithms, signatures.digestAlgorithms);
    fill(raw.certificates, signatures.certificates);
    fill(raw.crls, signatures.crls);
    fill(raw.signerInfos, signatures.signerInfos);
}

// Strings that refer to bytes owned elsewhere, as large contents are, so that those are copied only
// into the encoding. The strings let go of the bytes before OpenSSL frees them.
class Lent {
public:
    Lent() = default;
    Lent(const Lent&) = delete;
    Lent& operator=(const Lent&) = delete;
    // OpenSSL would free `data` together with the string, though it belongs to the caller. The
    // strings must still exist at this point: locals are destroyed in reverse order, so a Lent has
    // to be declared after the record that holds them, which also covers leaving by an exception.
    ~Lent() {
        for (ASN1_STRING* string : strings_) {
            string->data = nullptr;
            string->length = 0;
        }
    }

    void lend(ASN1_STRING* string, ByteView bytes) {
        // Recorded before it gets the bytes: push_back may throw, and a string that already held
        // them would then be freed along with them.
        strings_.push_back(string);
        // The cast is there because OpenSSL takes a pointer to non-const; encoding only reads the
        // bytes. They must stay in place until the message is encoded.
        ASN1_STRING_set0(string, const_cast<uint8_t*>(bytes.data()), intSize(bytes.size()));
    }

private:
    std::vector<ASN1_STRING*> strings_;
};

void setType(ASN1_OBJECT*& field, Oid type) {
    // The new object is made before the old one is freed, so a failure leaves the field valid for
    // the record's own cleanup. The algorithm in fillSealing is replaced in the same order.
    auto identifier = asn1::object(type);
    ASN1_OBJECT_free(field);
    field = identifier.release();
}

void fillSealing(RawMessage& raw, const Sealing& sealing, Lent& lent) {
    require(!sealing.recipientInfos.empty(), "the message has no recipient");
    fill(raw.recipientInfos, sealing.recipientInfos);
    RawEncryptedContentInfo& info = *raw.encryptedContent;
    setType(info.type, sealing.contentType);
    auto algorithm = asn1::any(cipherAlgorithm(sealing.key.cipher, sealing.key.iv));
    ASN1_TYPE_free(info.algorithm);
    info.algorithm = algorithm.release();
    lent.lend(info.content, sealing.cipherText);
}

ByteString encodeFramed(RawMessage* message, const ASN1_ITEM* bare, const ASN1_ITEM* framed,
                        Oid type, Framing framing) {
    if (framing == Framing::Bare) {
        return asn1::encode(bare, message);
    }
    const auto identifier = asn1::object(type);
    // Lives on the stack and owns nothing: the message stays with the caller's record and the
    // identifier with its handle, so the frame must not be freed through its template.
    const RawFrame frame{identifier.get(), message};
    return asn1::encode(framed, &frame);
}

}  // namespace

void Signatures::addCertificate(const Certificate& certificate) {
    addOnce(certificates, certificate.encoding());
}

void Signatures::addSigner(const PendingSigner& signer, ByteView signature) {
    // Composing comes first, as it may fail, and then neither the algorithm nor the certificate
    // has been added. The SignerInfo is appended without a comparison, unlike the other two.
    signerInfos.push_back(signer.compose(signature));
    addOnce(digestAlgorithms, digestAlgorithm(signer.digest()));
    addCertificate(signer.certificate());
}

ByteString encodeSignedData(const SignedData& message, Framing framing, bool withContent) {
    const auto raw = asn1::create<RawMessage>(ASN1_ITEM_rptr(RawSignedData));
    Lent lent;
    check(ASN1_INTEGER_set_int64(raw->version, message.version), "cannot encode an integer");
    fillSignatures(*raw, message.signatures);
    setType(raw->content->type, message.contentType);
    // Without this step the content stays null and its field is left out, which makes the message
    // detached.
    if (withContent) {
        require(message.content.has_value(), "the message is detached from its content");
        // Unwrapped content is written as it is encoded.
        const int type = message.unwrappedContent ? V_ASN1_OTHER : V_ASN1_OCTET_STRING;
        // The field is optional, so the new record has no ASN1_TYPE yet. Wrapped content "abc"
        // comes out as A0 05 04 03 61 62 63, while the unwrapped content 30 00 comes out as A0 02
        // 30 00, with no header added to it.
        raw->content->content = check(ASN1_TYPE_new(), "out of memory");
        ASN1_STRING* content = check(ASN1_STRING_type_new(type), "out of memory");
        // From here the record owns the string, so the string outlives `lent`, which clears it
        // later.
        ASN1_TYPE_set(raw->content->content, type, content);
        lent.lend(content, *message.content);
    }
    return encodeFramed(raw.get(), ASN1_ITEM_rptr(RawSignedData), ASN1_ITEM_rptr(FramedSignedData),
                        oids::kSignedData, framing);
}

ByteString encodeEnvelopedData(const Sealing& sealing, Framing framing) {
    const auto raw = asn1::create<RawMessage>(ASN1_ITEM_rptr(RawEnvelopedData));
    Lent lent;
    check(ASN1_INTEGER_set_int64(raw->version, 0), "cannot encode an integer");
    fillSealing(*raw, sealing, lent);
    return encodeFramed(raw.get(), ASN1_ITEM_rptr(RawEnvelopedData),
                        ASN1_ITEM_rptr(FramedEnvelopedData), oids::kEnvelopedData, framing);
}

ByteString encodeSignedAndEnvelopedData(const Sealing& sealing, const Signatures& signatures,
                                        Framing framing) {
    const auto raw = asn1::create<RawMessage>(ASN1_ITEM_rptr(RawSignedAndEnvelopedData));
    Lent lent;
    check(ASN1_INTEGER_set_int64(raw->version, 1), "cannot encode an integer");
    fillSealing(*raw, sealing, lent);
    fillSignatures(*raw, signatures);
    return encodeFramed(raw.get(), ASN1_ITEM_rptr(RawSignedAndEnvelopedData),
                        ASN1_ITEM_rptr(FramedSignedAndEnvelopedData), oids::kSignedAndEnvelopedData,
                        framing);
}

SignedData readSignedData(ByteView encoding) {
    const auto raw = decodeMessage(encoding, oids::kSignedData, ASN1_ITEM_rptr(RawSignedData),
                                   ASN1_ITEM_rptr(FramedSignedData));
    SignedData message{asn1::numberOf(raw->version), asn1::oidOf(raw->content->type), std::nullopt,
                       false, signaturesOf(*raw)};
    // Null means detached and leaves std::nullopt, which keeps it apart from content that is
    // present but empty.
    if (const ASN1_TYPE* content = raw->content->content) {
        message.unwrappedContent = content->type != V_ASN1_OCTET_STRING;
        // Accepts an OCTET STRING for any type, and a bare SEQUENCE for any type but data. This
        // also makes the access below valid, since other ASN1_TYPE values, such as a BOOLEAN, are
        // not held as a string.
        require(!message.unwrappedContent ||
                    (content->type == V_ASN1_SEQUENCE && message.contentType != oids::kData),
                "the content does not fit its type");
        // For an OCTET STRING these are the contents alone; OpenSSL keeps a SEQUENCE in encoded
        // form, so there the tag and length are included, just as encodeSignedData expects
        // unwrapped content.
        message.content = ByteString(asn1::view(content->value.asn1_string));
    }
    return message;
}

SealedContent readEnvelopedData(ByteView encoding) {
    // The decoded record is a temporary that lasts until the end of this statement, by which time
    // its fields have been copied.
    return sealedContentOf(*decodeMessage(encoding, oids::kEnvelopedData,
                                          ASN1_ITEM_rptr(RawEnvelopedData),
                                          ASN1_ITEM_rptr(FramedEnvelopedData)));
}

SignedAndEnvelopedData readSignedAndEnvelopedData(ByteView encoding) {
    const auto raw = decodeMessage(encoding, oids::kSignedAndEnvelopedData,
                                   ASN1_ITEM_rptr(RawSignedAndEnvelopedData),
                                   ASN1_ITEM_rptr(FramedSignedAndEnvelopedData));
    // The signer infos are handed on as they were encoded: their signatures are neither decrypted
    // nor verified here, which verifySigner does with the content key.
    return {sealedContentOf(*raw), signaturesOf(*raw)};
}

ByteString encodeSignerInfo(ByteView identifier, ByteView digestAlgorithm,
                            std::span<const ByteString> signedAttributes,
                            ByteView signatureAlgorithm, ByteView signature) {
    const auto info = asn1::create<RawSignerInfo>(ASN1_ITEM_rptr(RawSignerInfo));
    check(ASN1_INTEGER_set(info->version, 1), "cannot encode a signer");
    auto signer = asn1::any(identifier);
    ASN1_TYPE_free(info->identifier);
    info->identifier = signer.release();
    const auto algorithmOf = [](ByteView encoding) {
        return asn1::decode<X509_ALGOR>(ASN1_ITEM_rptr(X509_ALGOR), encoding);
    };
    check(X509_ALGOR_copy(info->digestAlgorithm, algorithmOf(digestAlgorithm).get()) &&
              X509_ALGOR_copy(info->signatureAlgorithm, algorithmOf(signatureAlgorithm).get()),
          "cannot encode a signer");
    // With no attributes the field stays null and is left out; an empty list would be written as
    // A0 00. This agrees with PendingSigner::bytesToSign, which gives the content itself when
    // there are none.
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
    // Absent attributes stay std::nullopt and a present but empty set becomes an empty list, so a
    // verifier can tell whether the signature covers the content or the attributes.
    if (raw->signedAttributes) {
        info.signedAttributes = asn1::encodeEach(raw->signedAttributes);
    }
    return info;
}

bool identifies(ByteView identifier, const Certificate& certificate) {
    if (der::hasTag(identifier, der::primitiveTag(0))) {
        return certificate.subjectKeyId() == ByteString(der::contents(identifier));
    }
    // The PKCS #7 type is the same SEQUENCE of issuer and serial number. An identifier that is
    // neither this nor a key ID fails to decode instead of giving false.
    const auto named =
        asn1::decode<PKCS7_ISSUER_AND_SERIAL>(ASN1_ITEM_rptr(PKCS7_ISSUER_AND_SERIAL), identifier);
    // X509_NAME_cmp compares canonical forms, so names that differ only in letter case or in
    // repeated spaces still match.
    return ASN1_INTEGER_cmp(named->serial, X509_get0_serialNumber(certificate.native())) == 0 &&
           X509_NAME_cmp(named->issuer, X509_get_issuer_name(certificate.native())) == 0;
}

}  // namespace keystead::kit::cms
