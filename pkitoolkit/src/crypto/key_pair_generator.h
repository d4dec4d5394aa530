// The base of the key-pair generators, and their factory. A generator owns its two keys and refills
// them on each `generateKeyPair`. A refusal of the cryptographic module is
// `InitializationException` 2007 and leaves them as they were.
#pragma once

#include "pkitoolkit/src/crypto/ecdsa_option.h"
#include "pkitoolkit/src/util/byte_array.h"

class PrivateKey;
class PublicKey;
class Signature;

class PKI_API KeyPairGenerator : public LogUtil {
public:
    // Knows only "RSAKeyPairGenerator"; any other name is `NoSuchAlgorithmException` 2005. The
    // caller deletes the result.
    [[nodiscard]] static KeyPairGenerator* getInstance(const char* name);
    static void _Initialize();
    static void _Finalize();

    KeyPairGenerator(const KeyPairGenerator&) = delete;
    KeyPairGenerator& operator=(const KeyPairGenerator&) = delete;

    // A new object of the same class, not set up.
    [[nodiscard]] virtual KeyPairGenerator* clone() const = 0;

    // An RSA generator ignores these two.
    virtual void initialize(EC_FIELD_MODE field, _ECCF2mCurveMode curve,
                            EC_DOMAIN_MODE domainChoice, EC_DATA_CONVERSION_MODE conversion);
    virtual void initialize(EC_FIELD_MODE field, _ECCFpCurveMode curve, EC_DOMAIN_MODE domainChoice,
                            EC_DATA_CONVERSION_MODE conversion);
    // In bits. An ECDSA generator ignores it.
    virtual void initialize(int keySize) { setKeySize(keySize); }
    void setKeySize(int keySize) { keySize_ = keySize; }

    virtual void generateKeyPair() = 0;
    virtual PrivateKey* getPrivateKey() = 0;
    virtual PublicKey* getPublicKey() = 0;
    // PKCS #8.
    virtual void getPrivateKeyInfo(ByteArray* out) const = 0;

    const char* getAlgorithm() const { return name_; }

protected:
    KeyPairGenerator(const char* name, int keySize);

    // Whether the public key verifies what the private key signs with SHA-1.
    static bool signsAndVerifies(Signature& engine, PrivateKey* privateKey, PublicKey* publicKey,
                                 const ByteArray& message);

    int keySize_;

private:
    const char* name_;
};
