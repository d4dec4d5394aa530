/*
 * Decodes a certificate once into a raw structure and answers each question from it. Copies of a
 * Certificate share one Decoded block, in which native builds OpenSSL's own X509 on its first
 * call. Most readers convert or encode a field anew on each call and return a value of their own,
 * while encoding, native and extension refer into the shared block. verifySignature works on
 * slices of the original bytes, which is why these are kept beside the fields.
 */
#include "keystead/kit/certificate.h"

#include <mutex>

#include <openssl/asn1t.h>
#include <openssl/err.h>
#include <openssl/pkcs7.h>
#include <openssl/x509v3.h>

#include "keystead/kit/asn1.h"
#include "keystead/kit/der.h"
#include "keystead/kit/names.h"

namespace keystead::kit {
namespace {

// The certificate's own layout with the key left as bytes.
using asn1::PublicKeyInfo;
using asn1::PublicKeyInfo_it;

// The optional fields, which are version, the two UIDs and extensions, are null when absent.
// Decoding fills the others or fails, so the readers use them unchecked. The template below sets
// the encoded order and must agree with the types here.
struct RawTbsCertificate {
    ASN1_INTEGER* version;
    ASN1_INTEGER* serialNumber;
    X509_ALGOR* signature;
    X509_NAME* issuer;
    X509_VAL* validity;
    X509_NAME* subject;
    PublicKeyInfo* key;
    ASN1_BIT_STRING* issuerUid;
    ASN1_BIT_STRING* subjectUid;
    STACK_OF(X509_EXTENSION) * extensions;
};

// The algorithm here lies outside the signed part; tbs carries a second one inside it.
struct RawCertificate {
    RawTbsCertificate* tbs;
    X509_ALGOR* algorithm;
    ASN1_BIT_STRING* signature;
};

// clang-format off
ASN1_SEQUENCE(RawTbsCertificate) = {
    ASN1_EXP_OPT(RawTbsCertificate, version, ASN1_INTEGER, 0),
    ASN1_SIMPLE(RawTbsCertificate, serialNumber, ASN1_INTEGER),
    ASN1_SIMPLE(RawTbsCertificate, signature, X509_ALGOR),
    ASN1_SIMPLE(RawTbsCertificate, issuer, X509_NAME),
    ASN1_SIMPLE(RawTbsCertificate, validity, X509_VAL),
    ASN1_SIMPLE(RawTbsCertificate, subject, X509_NAME),
    ASN1_SIMPLE(RawTbsCertificate, key, PublicKeyInfo),
    ASN1_IMP_OPT(RawTbsCertificate, issuerUid, ASN1_BIT_STRING, 1),
    ASN1_IMP_OPT(RawTbsCertificate, subjectUid, ASN1_BIT_STRING, 2),
    ASN1_EXP_SEQUENCE_OF_OPT(RawTbsCertificate, extensions, X509_EXTENSION, 3),
} ASN1_SEQUENCE_END(RawTbsCertificate)

ASN1_SEQUENCE(RawCertificate) = {
    ASN1_SIMPLE(RawCertificate, tbs, RawTbsCertificate),
    ASN1_SIMPLE(RawCertificate, algorithm, X509_ALGOR),
    ASN1_SIMPLE(RawCertificate, signature, ASN1_BIT_STRING),
} ASN1_SEQUENCE_END(RawCertificate)
// clang-format on

}  // namespace

// A once_flag can be neither copied nor moved, so the block is made in place and filled
// afterwards.
struct Certificate::Decoded {
    ByteString encoding;
    asn1::Value<RawCertificate> fields;
    std::once_flag made;
    std::shared_ptr<X509> x509;

    const RawTbsCertificate& tbs() const { return *fields->tbs; }
};

Certificate::Certificate(ByteView encoding) {
    require(!encoding.empty(), "no certificate");
    const uint8_t* next = encoding.data();
    const long size = intSize(encoding.size());
    const ASN1_ITEM* item = ASN1_ITEM_rptr(RawCertificate);
    asn1::Value<RawCertificate> fields(
        reinterpret_cast<RawCertificate*>(
            check(ASN1_item_d2i_ex(nullptr, &next, size, item, libraryContext(), nullptr),
                  "cannot decode the certificate")),
        asn1::Deleter{item});
    // The fields already have an owner here, so trailing bytes cause a throw without a leak.
    require(next == encoding.data() + size, "bytes follow the certificate");
    auto decoded = std::make_shared<Decoded>();
    decoded->encoding = ByteString(encoding);
    decoded->fields = std::move(fields);
    decoded_ = std::move(decoded);
}

const ByteString& Certificate::encoding() const {
    return decoded_->encoding;
}

X509* Certificate::native() const {
    Decoded& decoded = *decoded_;
    // Threads that share the certificate wait while one builds the object. If that throws, the
    // flag stays unset and a later call tries again.
    std::call_once(decoded.made, [&] {
        const uint8_t* next = decoded.encoding.data();
        // Made beforehand so that the object carries the kit's library context, which d2i_X509 has
        // no parameter for.
        X509* made = check(X509_new_ex(libraryContext(), nullptr), "out of memory");
        // On failure d2i_X509 frees the object that it was to fill.
        decoded.x509.reset(check(d2i_X509(&made, &next, intSize(decoded.encoding.size())),
                                 "cannot decode the certificate"),
                           X509_free);
        ERR_clear_error();  // A key that OpenSSL does not know, such as KCDSA, leaves entries.
    });
    return decoded.x509.get();
}

int Certificate::version() const {
    const ASN1_INTEGER* version = decoded_->tbs().version;
    // The encoded number is one less than the version: 2 stands for version 3, and an absent field
    // for version 1. A number too large for long reads as -1 and fails the range check.
    const long encoded = version != nullptr ? ASN1_INTEGER_get(version) : X509_VERSION_1;
    require(encoded >= X509_VERSION_1 && encoded <= X509_VERSION_3, "unknown certificate version");
    return static_cast<int>(encoded) + 1;
}

ByteString Certificate::serialNumber() const {
    return asn1::contents(decoded_->tbs().serialNumber);
}

std::string Certificate::signatureAlgorithm() const {
    return asn1::oidOf(decoded_->fields->algorithm->algorithm);
}

ByteString Certificate::signature() const {
    return ByteString(asn1::view(decoded_->fields->signature));
}

ByteString Certificate::issuerName() const {
    return asn1::encode(ASN1_ITEM_rptr(X509_NAME), decoded_->tbs().issuer);
}

ByteString Certificate::subjectName() const {
    return asn1::encode(ASN1_ITEM_rptr(X509_NAME), decoded_->tbs().subject);
}

std::string Certificate::issuerText() const {
    return dnText(decoded_->tbs().issuer);
}

std::string Certificate::subjectText() const {
    return dnText(decoded_->tbs().subject);
}

ByteString Certificate::issuerAndSerialNumber() const {
    const auto result =
        asn1::create<PKCS7_ISSUER_AND_SERIAL>(ASN1_ITEM_rptr(PKCS7_ISSUER_AND_SERIAL));
    // Both calls copy, so the result can free its parts without touching the fields that other
    // copies of the certificate share.
    check(X509_NAME_set(&result->issuer, decoded_->tbs().issuer) &&
              ASN1_STRING_copy(result->serial, decoded_->tbs().serialNumber),
          "out of memory");
    return asn1::encode(ASN1_ITEM_rptr(PKCS7_ISSUER_AND_SERIAL), result.get());
}

int64_t Certificate::notBefore() const {
    return asn1::secondsOf(decoded_->tbs().validity->notBefore);
}

int64_t Certificate::notAfter() const {
    return asn1::secondsOf(decoded_->tbs().validity->notAfter);
}

PublicKey Certificate::publicKey() const {
    // Each call encodes the field and builds a new PublicKey, so a caller that needs the key
    // repeatedly does better to keep it.
    return PublicKey(asn1::encode(ASN1_ITEM_rptr(PublicKeyInfo), decoded_->tbs().key));
}

std::optional<ByteView> Certificate::extension(Oid oid) const {
    std::optional<ByteView> found;
    // The loop goes on after a match, because a second extension with the same identifier has to
    // be refused.
    for (auto* extension : asn1::elements<X509_EXTENSION>(decoded_->tbs().extensions)) {
        if (asn1::oidOf(X509_EXTENSION_get_object(extension)) == oid) {
            require(!found, "an extension occurs twice");
            found = asn1::view(X509_EXTENSION_get_data(extension));
        }
    }
    return found;
}

std::optional<ByteString> Certificate::keyUsage() const {
    const auto value = extension(oids::kKeyUsage);
    return value ? std::optional(der::readBitString(*value)) : std::nullopt;
}

bool Certificate::allowsUsage(uint8_t bits) const {
    const auto usage = keyUsage();
    // Without the extension every usage is allowed; with an empty one, none is. A first byte of 06
    // allows kKeyCertSign, since 06 & 04 is not 0, but not kDigitalSignature, since 06 & 80 is 0.
    return !usage || (!usage->empty() && ((*usage)[0] & bits) != 0);
}

std::optional<BasicConstraints> Certificate::basicConstraints() const {
    const auto value = extension(oids::kBasicConstraints);
    if (!value) {
        return std::nullopt;
    }
    const auto decoded = asn1::decode<BASIC_CONSTRAINTS>(ASN1_ITEM_rptr(BASIC_CONSTRAINTS), *value);
    BasicConstraints constraints{decoded->ca != 0, std::nullopt};
    // An absent path length stays nullopt, meaning no limit. It differs from 0, which allows no
    // further CA below this one.
    if (decoded->pathlen) {
        constraints.pathLength = asn1::numberOf(decoded->pathlen);
    }
    return constraints;
}

std::optional<ByteString> Certificate::subjectKeyId() const {
    const auto value = extension(oids::kSubjectKeyId);
    // The identifier is an OCTET STRING inside the extension's own OCTET STRING; extension removes
    // the outer one and this call the inner one.
    return value ? std::optional(der::readOctetString(*value)) : std::nullopt;
}

void Certificate::verifySignature(const PublicKey& issuerKey) const {
    // The signature covers only the algorithm inside tbs, yet the outer one is used to verify, so
    // the two must agree.
    require(X509_ALGOR_cmp(decoded_->fields->algorithm, decoded_->tbs().signature) == 0,
            "the certificate names two signature algorithms");
    // The signed bytes are cut from the encoding as received; encoding the decoded fields again
    // could give different bytes.
    const auto fields = der::readFields(encoding(), 3, 3);
    // signature() drops the count of unused bits. Comparing with a fresh encoding, whose count is
    // 0, refuses any other count.
    require(fields[2] == asn1::bitString(signature()), "wrong signature");
    issuerKey.verify(signatureAlgorithm(), fields[0], signature());
}

Digest signingDigest(const Certificate& certificate) {
    const std::string oid = certificate.signatureAlgorithm();
    const bool sha256 = oid == oids::kRsaWithSha256 || oid == oids::kEcdsaWithSha256 ||
                        oid == oids::kKcdsa1WithSha256;
    return sha256 ? Digest::Sha256 : Digest::Sha1;
}

PublicKey publicKeyOf(ByteView keyOrCertificate) {
    constexpr size_t kFieldsOfKeyInfo = 2;
    // A key info has two fields, algorithm and key, and a certificate three. Any count but two
    // goes to Certificate, which decodes the input or throws.
    return der::readSequence(keyOrCertificate).size() == kFieldsOfKeyInfo
               ? PublicKey(keyOrCertificate)
               : Certificate(keyOrCertificate).publicKey();
}

}  // namespace keystead::kit
