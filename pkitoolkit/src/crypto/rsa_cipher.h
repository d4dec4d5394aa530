// RSA encryption as PKCS #1 v1.5, or as OAEP with SHA-1. The cipher keeps copies of the last public
// and the last private key that it was given. A missing key and a failed operation are
// `InitializationException` 2007, another mode is `InvalidParameterException` 1009.
#pragma once

#include <memory>

#include "pkitoolkit/src/crypto/cipher.h"

class RSAPrivateKey;
class RSAPublicKey;

class PKI_API RSACipher final : public Cipher {
public:
    RSACipher();
    ~RSACipher() override;

    Cipher* clone() const override { return new RSACipher; }

    // Only the form without an IV sets an RSA key.
    using Cipher::init;
    void init(CIPHER_MODE direction, const Key& key) override;
    using Cipher::doFinal;
    void doFinal(const ByteArray& data, ByteArray* out) override;

private:
    ByteArray encrypt(const ByteArray& message);
    ByteArray decrypt(const ByteArray& ciphertext);
    bool usesOaep() const;
    void require(bool condition, const std::string& message,
                 pkitoolkit::Site site = pkitoolkit::Site::current()) const;

    std::unique_ptr<RSAPrivateKey> privateKey_;
    std::unique_ptr<RSAPublicKey> publicKey_;
};
