// A decoded X.509 certificate: an immutable value that is cheap to copy. Decoding, and reading a
// field that is malformed, throw kit::Error. The fields are decoded at once and the public key only
// when it is asked for, so that listing certificates costs no key set-up.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <openssl/types.h>

#include "keystead/kit/byte_string.h"
#include "keystead/kit/keys.h"
#include "keystead/kit/oids.h"

namespace keystead::kit {

// Bits of the first key-usage byte.
inline constexpr uint8_t kDigitalSignature = 0x80;
inline constexpr uint8_t kNonRepudiation = 0x40;
inline constexpr uint8_t kKeyEncipherment = 0x20;
inline constexpr uint8_t kDataEncipherment = 0x10;
inline constexpr uint8_t kKeyAgreement = 0x08;
inline constexpr uint8_t kKeyCertSign = 0x04;
inline constexpr uint8_t kCrlSign = 0x02;

struct BasicConstraints {
    bool ca = false;
    std::optional<int64_t> pathLength;
};

class Certificate {
public:
    explicit Certificate(ByteView encoding);

    const ByteString& encoding() const;
    // Shared with every copy: for reading only. Made on first use.
    X509* native() const;

    int version() const;  // 1, 2 or 3
    // The INTEGER's content bytes, a leading zero byte included.
    ByteString serialNumber() const;
    std::string signatureAlgorithm() const;
    ByteString signature() const;
    ByteString issuerName() const;
    ByteString subjectName() const;
    std::string issuerText() const;
    std::string subjectText() const;
    // The DER IssuerAndSerialNumber of RFC 5652.
    ByteString issuerAndSerialNumber() const;
    int64_t notBefore() const;
    int64_t notAfter() const;
    PublicKey publicKey() const;

    // The contents of extnValue, valid as long as the certificate.
    std::optional<ByteView> extension(Oid oid) const;
    // The bytes of the BIT STRING.
    std::optional<ByteString> keyUsage() const;
    // Whether the first key-usage byte has one of `bits`; true without the extension.
    bool allowsUsage(uint8_t bits) const;
    std::optional<BasicConstraints> basicConstraints() const;
    std::optional<ByteString> subjectKeyId() const;

    // Throws unless `issuerKey` signed this certificate.
    void verifySignature(const PublicKey& issuerKey) const;

    friend bool operator==(const Certificate& a, const Certificate& b) {
        return a.encoding() == b.encoding();
    }

private:
    struct Decoded;

    std::shared_ptr<Decoded> decoded_;
};

// The digest with which the certificate's holder signs: SHA-256 when the certificate itself is
// signed with it, else SHA-1.
Digest signingDigest(const Certificate& certificate);

// The key of a DER SubjectPublicKeyInfo or certificate.
PublicKey publicKeyOf(ByteView keyOrCertificate);

}  // namespace keystead::kit
