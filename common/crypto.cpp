/*
 * Encrypts, hashes and draws random bytes through OpenSSL. A cipher prepares one context for each
 * direction when it is made, and both directions end in one routine that locks the context,
 * returns it to the IV and processes the whole message. Copies of a cipher share these contexts
 * and their locks. A digest is fed in steps and then finished once.
 */
#include "common/crypto.h"

#include <openssl/rand.h>

#include <climits>
#include <mutex>

#include "common/base64.h"
#include "common/openssl.h"

namespace crypto {

using platform::ByteView;
using platform::SecretBytes;

// The lock must cover a whole message, since each step changes the context. Encryption and
// decryption do not wait for each other.
struct Cipher::Keyed {
    std::mutex mutex;
    platform::CHandle<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free> context{EVP_CIPHER_CTX_new()};
};

Cipher::Cipher(ByteView key, ByteView iv, const std::string& algorithm)
    : algorithm_(EVP_CIPHER_fetch(libraryContext(), algorithm.c_str(), nullptr), EVP_CIPHER_free),
      key_(platform::toSecret(key)),
      iv_(platform::toSecret(iv)),
      encrypting_(std::make_shared<Keyed>()),
      decrypting_(std::make_shared<Keyed>()) {
    require(algorithm_ != nullptr, ("UnsupportedAlgorithmException:" + algorithm).c_str());
    // OpenSSL is not told these lengths and reads as many bytes as the algorithm needs, so shorter
    // input must be refused first. SEED-CBC takes 16 of each; from a 32-byte digest it uses the
    // first half.
    require(std::ssize(key) >= EVP_CIPHER_get_key_length(algorithm_.get()) &&
                std::ssize(iv) >= EVP_CIPHER_get_iv_length(algorithm_.get()),
            "key or IV too short");
    // The key schedule is made once; each message starts again from the IV.
    for (const auto& [keyed, encrypting] :
         {std::pair{encrypting_.get(), 1}, {decrypting_.get(), 0}}) {
        require(
            keyed->context && EVP_CipherInit_ex2(keyed->context.get(), algorithm_.get(),
                                                 key_.data(), iv_.data(), encrypting, nullptr) == 1,
            "CipherInit fail");
    }
}

SecretBytes Cipher::encrypt(ByteView plain) const {
    return run(plain, true);
}

SecretBytes Cipher::decrypt(ByteView cipherText) const {
    return run(cipherText, false);
}

std::string Cipher::encryptToBase64(ByteView plain) const {
    return Util::Base64::EncodeBytes(encrypt(plain));
}

SecretBytes Cipher::decryptFromBase64(std::string_view text) const {
    // Decoding drops everything from the first bad group on, so text with no good group becomes
    // empty input and gives an empty result instead of an exception.
    return decrypt(Util::Base64::DecodeBytes(text));
}

SecretBytes Cipher::run(ByteView input, bool encrypting) const {
    if (input.empty()) {
        return {};
    }
    Keyed& keyed = encrypting ? *encrypting_ : *decrypting_;
    const std::scoped_lock lock(keyed.mutex);
    EVP_CIPHER_CTX* context = keyed.context.get();
    // Padding can add a whole block: with 16-byte blocks, 32 bytes of plain text become 48.
    SecretBytes output(input.size() + EVP_MAX_BLOCK_LENGTH);
    int size = 0;
    int lastSize = 0;
    // The size is tested first because the length is cast to int below. Passing no cipher and no
    // key keeps the key schedule and resets only the IV, so nothing of an earlier message, even a
    // failed one, carries over.
    require(output.size() <= INT_MAX &&
                EVP_CipherInit_ex2(context, nullptr, nullptr, iv_.data(), encrypting ? 1 : 0,
                                   nullptr) == 1 &&
                EVP_CipherUpdate(context, output.data(), &size, input.data(),
                                 static_cast<int>(input.size())) == 1,
            encrypting ? "EncryptUpdate fail" : "DecryptUpdate fail");
    require(EVP_CipherFinal_ex(context, output.data() + size, &lastSize) == 1,
            encrypting ? "EncryptFinal fail" : "DecryptFinal fail");
    output.resize(size + lastSize);
    return output;
}

namespace {

// Fetched once: finding the algorithm anew costs more than hashing a short text. It lives as
// long as the process.
const EVP_MD* sha256() {
    static const EVP_MD* const algorithm = EVP_MD_fetch(libraryContext(), "SHA256", nullptr);
    return algorithm;
}

}  // namespace

Digest::Digest() : context_(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
    require(context_ && sha256() != nullptr &&
                EVP_DigestInit_ex2(context_.get(), sha256(), nullptr) == 1,
            "EVP_DigestInit_ex");
}

Digest& Digest::update(ByteView bytes) {
    require(EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()) == 1, "EVP_DigestUpdate");
    return *this;
}

SecretBytes Digest::final() {
    SecretBytes value(EVP_MAX_MD_SIZE);
    unsigned size = 0;
    // This ends the context's use: nothing here initialises it again for another update. The
    // buffer has room for OpenSSL's largest digest and is then cut to the 32 bytes written.
    require(EVP_DigestFinal_ex(context_.get(), value.data(), &size) == 1, "EVP_DigestFinal_ex");
    value.resize(size);
    return value;
}

SecretBytes Digest::digest(ByteView bytes) {
    return Digest().update(bytes).final();
}

SecretBytes randomBytes32() {
    SecretBytes bytes(32);
    require(RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) == 1, "RAND_bytes");
    return bytes;
}

}  // namespace crypto
