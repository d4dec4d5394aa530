// Generates RSA key pairs with the exponent 65537, of 1024 bits unless told otherwise.
#pragma once

#include "pkitoolkit/src/crypto/key_pair_generator.h"
#include "pkitoolkit/src/crypto/rsa_keys.h"

class PKI_API RSAKeyPairGenerator final : public KeyPairGenerator {
public:
    RSAKeyPairGenerator() : KeyPairGenerator("RSAKeyPairGenerator", 1024) {}

    KeyPairGenerator* clone() const override { return new RSAKeyPairGenerator; }

    void generateKeyPair() override;
    RSAPrivateKey* getPrivateKey() override { return &privateKey_; }
    RSAPublicKey* getPublicKey() override { return &publicKey_; }
    // Without algorithm parameters, and without the random value.
    void getPrivateKeyInfo(ByteArray* out) const override;

    // Whether the two sign and encrypt for each other. False for null.
    static bool validateKeyPair(PrivateKey* privateKey, PublicKey* publicKey);

private:
    RSAPublicKey publicKey_;
    RSAPrivateKey privateKey_;
};
