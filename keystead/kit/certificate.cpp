#include "keystead/kit/certificate.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include "keystead/kit/asn1.h"
#include "keystead/kit/der.h"
#include "keystead/kit/names.h"

namespace keystead::kit {

Certificate::Certificate(ByteView encoding) {
    require(!encoding.empty(), "no certificate");
    const uint8_t* next = encoding.data();
    const long size = intSize(encoding.size());
    X509* decoded = check(X509_new_ex(libraryContext(), nullptr), "out of memory");
    // On failure d2i_X509 frees the object that it was to fill.
    x509_.reset(check(d2i_X509(&decoded, &next, size), "cannot decode the certificate"), X509_free);
    ERR_clear_error();  // A key that OpenSSL does not know, such as KCDSA, leaves entries.
    require(next == encoding.data() + size, "bytes follow the certificate");
    encoding_ = std::make_shared<const ByteString>(encoding);
}

int Certificate::version() const {
    const long encoded = X509_get_version(native());
    require(encoded >= X509_VERSION_1 && encoded <= X509_VERSION_3, "unknown certificate version");
    return static_cast<int>(encoded) + 1;
}

ByteString Certificate::serialNumber() const {
    return asn1::contents(X509_get0_serialNumber(native()));
}

std::string Certificate::signatureAlgorithm() const {
    const X509_ALGOR* algorithm = nullptr;
    X509_get0_signature(nullptr, &algorithm, native());
    return asn1::oidOf(algorithm->algorithm);
}

ByteString Certificate::signature() const {
    const ASN1_BIT_STRING* bits = nullptr;
    X509_get0_signature(&bits, nullptr, native());
    return ByteString(asn1::view(bits));
}

ByteString Certificate::issuerName() const {
    return asn1::encode(ASN1_ITEM_rptr(X509_NAME), X509_get_issuer_name(native()));
}

ByteString Certificate::subjectName() const {
    return asn1::encode(ASN1_ITEM_rptr(X509_NAME), X509_get_subject_name(native()));
}

std::string Certificate::issuerText() const {
    return dnText(X509_get_issuer_name(native()));
}

std::string Certificate::subjectText() const {
    return dnText(X509_get_subject_name(native()));
}

ByteString Certificate::issuerAndSerialNumber() const {
    return der::sequence({issuerName(), der::value(der::kInteger, serialNumber())});
}

int64_t Certificate::notBefore() const {
    return asn1::secondsOf(X509_get0_notBefore(native()));
}

int64_t Certificate::notAfter() const {
    return asn1::secondsOf(X509_get0_notAfter(native()));
}

PublicKey Certificate::publicKey() const {
    return PublicKey(asn1::encode(ASN1_ITEM_rptr(X509_PUBKEY), X509_get_X509_PUBKEY(native())));
}

std::optional<ByteView> Certificate::extension(Oid oid) const {
    std::optional<ByteView> found;
    for (auto* extension : asn1::elements<X509_EXTENSION>(X509_get0_extensions(native()))) {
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
    return !usage || (!usage->empty() && ((*usage)[0] & bits) != 0);
}

std::optional<BasicConstraints> Certificate::basicConstraints() const {
    const auto value = extension(oids::kBasicConstraints);
    if (!value) {
        return std::nullopt;
    }
    const auto decoded = asn1::decode<BASIC_CONSTRAINTS>(ASN1_ITEM_rptr(BASIC_CONSTRAINTS), *value);
    BasicConstraints constraints{decoded->ca != 0, std::nullopt};
    if (decoded->pathlen) {
        constraints.pathLength = asn1::numberOf(decoded->pathlen);
    }
    return constraints;
}

std::optional<ByteString> Certificate::subjectKeyId() const {
    const auto value = extension(oids::kSubjectKeyId);
    return value ? std::optional(der::readOctetString(*value)) : std::nullopt;
}

void Certificate::verifySignature(const PublicKey& issuerKey) const {
    const X509_ALGOR* outer = nullptr;
    X509_get0_signature(nullptr, &outer, native());
    require(X509_ALGOR_cmp(outer, X509_get0_tbs_sigalg(native())) == 0,
            "the certificate names two signature algorithms");
    const auto fields = der::readFields(encoding(), 3, 3);
    require(fields[2] == der::bitString(signature()), "wrong signature");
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
    return der::readSequence(keyOrCertificate).size() == kFieldsOfKeyInfo
               ? PublicKey(keyOrCertificate)
               : Certificate(keyOrCertificate).publicKey();
}

}  // namespace keystead::kit
