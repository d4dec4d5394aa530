// Public and private keys (RSA, DSA, ECDSA, KCDSA) and what is done with them. Keys are values that
// own their encoding; constructing one checks the outer structure, and the key material is read on
// use. Failures are kit::Errors.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "keystead/kit/byte_string.h"
#include "keystead/kit/der.h"
#include "keystead/kit/digest.h"

namespace keystead::kit {

enum class KeyKind { Rsa, Dsa, Ec, Kcdsa, Other };

// What public and private keys have in common.
class Key {
public:
    const ByteString& encoding() const { return encoding_; }
    const der::Algorithm& algorithm() const { return algorithm_; }
    KeyKind kind() const;
    // The identifier of an elliptic-curve key's named curve.
    std::string curve() const { return der::readOid(algorithm_.parameters); }
    // The length of the RSA modulus, or of the prime p of DSA, KCDSA and Diffie-Hellman.
    size_t modulusBytes() const {
        return kind() == KeyKind::Rsa ? rsaModulusBytes() : primeBytes();
    }

    virtual ~Key();

protected:
    explicit Key(ByteView encoding) : encoding_(encoding) {}
    virtual size_t rsaModulusBytes() const = 0;
    size_t primeBytes() const;

    ByteString encoding_;
    der::Algorithm algorithm_;
};

class PublicKey final : public Key {
public:
    // From a DER SubjectPublicKeyInfo.
    explicit PublicKey(ByteView encoding);
    ~PublicKey() override;

    // The subjectPublicKey; for RSA the DER RSAPublicKey.
    const ByteString& bits() const { return bits_; }

    // Throws unless the signature is right.
    void verify(Digest digest, ByteView data, ByteView signature) const;
    // As above, with the digest that a signature algorithm names; the algorithm must fit the key.
    void verify(Oid signatureAlgorithm, ByteView data, ByteView signature) const;
    // RSA with PKCS #1 v1.5 padding.
    ByteString encrypt(ByteView data) const;
    // Undoes PrivateKey::encrypt.
    ByteString decrypt(ByteView data) const;

private:
    size_t rsaModulusBytes() const override;

    ByteString bits_;
};

class PrivateKey final : public Key {
public:
    // From a DER PrivateKeyInfo. This, and unreadable key material, fail with BadPrivateKey.
    explicit PrivateKey(ByteView encoding);
    ~PrivateKey() override;

    // The privateKey octets; for RSA the DER RSAPrivateKey.
    const ByteString& octets() const { return octets_; }
    const std::vector<der::Attribute>& attributes() const { return attributes_; }
    // The same key with the attribute, in place of any of the same type.
    PrivateKey withAttribute(Oid type, ByteView encodedValue) const;
    // The same key with these attributes in place of its own.
    PrivateKey withAttributes(std::span<const der::Attribute> attributes) const;
    PrivateKey withoutAttribute(Oid type) const;
    PublicKey publicKey() const;

    ByteString sign(Digest digest, ByteView data) const;
    // Throws unless a signature of this key verifies under `publicKey`.
    void checkPair(const PublicKey& publicKey) const;
    // Undoes PublicKey::encrypt.
    ByteString decrypt(ByteView data) const;
    // The RSA private operation on data padded as for a signature.
    ByteString encrypt(ByteView data) const;

private:
    size_t rsaModulusBytes() const override;

    ByteString octets_;
    std::vector<der::Attribute> attributes_;
};

// A PrivateKeyInfo without attributes; `parameters` is an encoding, and none when empty.
PrivateKey privateKeyOf(Oid algorithm, ByteView parameters, ByteView octets);

// With the public exponent 65537.
PrivateKey generateRsaKey(size_t bits);
// With fresh domain parameters.
PrivateKey generateDsaKey(size_t bits);
// On the curve P-256.
PrivateKey generateEcKey();
// With fresh domain parameters and a prime of 1024 bits.
PrivateKey generateKcdsaKey();

// RSAPublicKey (RFC 8017, A.1.1) from big-endian numbers.
ByteString rsaPublicKey(ByteView modulus, ByteView exponent);
// The SubjectPublicKeyInfo of that key.
ByteString rsaPublicKeyInfo(ByteView modulus, ByteView exponent);

// The DER AlgorithmIdentifier of a signature by `key` (public or private) with `digest`.
ByteString signatureAlgorithm(const Key& key, Digest digest);
// The digest that a signature algorithm names; none for an unknown identifier.
std::optional<Digest> digestOfSignature(Oid signatureAlgorithm);

}  // namespace keystead::kit
