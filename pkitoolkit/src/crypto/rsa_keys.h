// RSA keys. The ASN.1 form is the key; the cryptographic module's records are refreshed from it
// whenever they are asked for, belong to the key, and only `fromRaw` goes the other way. Components
// are unsigned big-endian bytes, and empty while the key is not set.
#pragma once

#include "cryptomodule/api/records.h"
#include "pkitoolkit/src/asn1/modules/pkcs1.h"
#include "pkitoolkit/src/crypto/private_key.h"
#include "pkitoolkit/src/crypto/public_key.h"
#include "pkitoolkit/src/util/wiped.h"

class PKI_API RSAPublicKey : public PublicKey {
public:
    RSAPublicKey();

    const char* getAlgorithm() const override { return "RSAPublicKey"; }
    const char* toString() override;

    // Takes a SubjectPublicKeyInfo, or a bare PKCS #1 key, which then encodes without parameters.
    void decode(const ByteArray& der) override;
    // Null is ignored.
    void setSubjectPublicKeyInfo(const QMPKI::SubjectPublicKeyInfo* info) override;
    // The PKCS #1 encoding.
    void getSubjectPublicKey(ByteArray* out) const;

    // The encoding only follows on `fromRaw`.
    void setPublicKey(const ByteArray& modulus, const ByteArray& exponent);
    void getPublicKeyRaw(ByteArray* modulus, ByteArray* exponent) const;

    void toRaw();
    void fromRaw();
    _KeyRSAPub* getRawRSAPublicKey();
    void setRawRSAPublicKey(const _KeyRSAPub* raw);

private:
    void setKey(QMPKI::ASN1RSAPublicKey key);

    _KeyRSAPub raw_{};
    QMPKI::ASN1RSAPublicKey key_;
};

class PKI_API RSAPrivateKey : public PrivateKey {
public:
    RSAPrivateKey();
    // Decodes what `other` encodes.
    explicit RSAPrivateKey(const RSAPrivateKey* other);

    const char* getAlgorithm() const override { return "RSAPrivateKey"; }
    const char* toString() override;

    // PKCS #8 only.
    using PrivateKey::decode;
    void decode(const ByteArray& der) override;
    void encode(ByteArray* out) const override;

    // PKCS #1.
    void parseRSAPrivate(const char* der, int length);
    void parseRSAPrivate(const ByteArray& der);
    void getRSAPrivateKey(ByteArray* out) const;

    void getModulus(ByteArray* out) const;
    void getPublicExponent(ByteArray* out) const;
    void getPrivateExponent(ByteArray* out) const;
    void getPrime1(ByteArray* out) const;
    void getPrime2(ByteArray* out) const;
    void getExponent1(ByteArray* out) const;
    void getExponent2(ByteArray* out) const;
    void getCoefficient(ByteArray* out) const;
    bool isCRTKey() const;

    // Null stands for the key's own record.
    void toRaw(_kstKeyRSAPrvCRT* out = nullptr);
    void fromRaw(const _kstKeyRSAPrvCRT* in = nullptr);
    _kstKeyRSAPrvCRT* getRSARawPriKeyCRT();
    _KeyRSAPrv* getRSAPriKey();

private:
    pkitoolkit::Wiped<_kstKeyRSAPrvCRT> crtRecord_;
    pkitoolkit::Wiped<_KeyRSAPrv> plainRecord_;
    QMPKI::ASN1RSAPrivateKey key_;
    // Both of the PrivateKeyInfo that was decoded last.
    int infoVersion_ = 0;
    OssString decodedKey_;
};
