// The cipher, digest and random source of the secure channel. Every failure is a CryptoException.
#pragma once

#include <openssl/types.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/bytes.h"
#include "platform/secret.h"

namespace crypto {

class CryptoException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;

    [[nodiscard]] std::string getMessage() const { return what(); }
};

/// A block cipher with PKCS#7 padding. Empty input gives empty output in both directions.
class Cipher {
public:
    /// `algorithm` is OpenSSL's name for it. Of `key` and `iv` only the bytes that it needs count.
    Cipher(platform::ByteView key, platform::ByteView iv, const std::string& algorithm);

    [[nodiscard]] platform::SecretBytes encrypt(platform::ByteView plain) const;
    [[nodiscard]] platform::SecretBytes decrypt(platform::ByteView cipherText) const;

    [[nodiscard]] std::string encryptToBase64(platform::ByteView plain) const;
    [[nodiscard]] platform::SecretBytes decryptFromBase64(std::string_view text) const;

private:
    /// A context keyed once, for all the messages of one direction, used by one at a time.
    struct Keyed;

    [[nodiscard]] platform::SecretBytes run(platform::ByteView input, bool encrypting) const;

    std::shared_ptr<EVP_CIPHER> algorithm_;
    platform::SecretBytes key_;
    platform::SecretBytes iv_;
    std::shared_ptr<Keyed> encrypting_;
    std::shared_ptr<Keyed> decrypting_;
};

/// SHA-256.
class Digest {
public:
    Digest();

    Digest& update(platform::ByteView bytes);
    platform::SecretBytes final();

    static platform::SecretBytes digest(platform::ByteView bytes);

private:
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context_;
};

platform::SecretBytes randomBytes32();

}  // namespace crypto
