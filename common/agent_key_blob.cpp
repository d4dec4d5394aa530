/*
 * Builds and opens the record in two stages, each a seed followed by what is encrypted under it.
 * The first stage yields the password and the second the key file which that password opens.
 * Building makes a fresh password and key at each attempt and keeps the first record of exactly
 * the fixed size; opening refuses any other size before it splits the bytes.
 */
#include "common/agent_key_blob.h"

#include <openssl/err.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>

#include "common/crypto.h"

namespace common::AgentKeyBlob {
namespace {

using crypto::Digest;
using crypto::libraryContext;
using crypto::require;
using platform::ByteView;
using platform::SecretBytes;

using KeyInfo = platform::CHandle<PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free>;
using KeyFile = platform::CHandle<X509_SIG, X509_SIG_free>;

constexpr std::size_t kSeedSize = 32;
constexpr std::size_t kPasswordStageSize = 64;
constexpr std::size_t kPasswordSize = 24;  // Any of 16 to 31 fills the stage's two blocks.
constexpr std::size_t kKeyBits = 2048;
constexpr int kIterations = 2048;

crypto::Cipher cipherFor(ByteView seed) {
    SecretBytes key = platform::toSecret(seed);
    // The seed's first byte sets the number of hash rounds: "A" is 65, so 65 rounds. The seeds
    // made here are letters, digits, "-" or "_", so at least one round runs. Changing this
    // derivation makes existing records unreadable.
    for (int rounds = seed[0] & 0x7F; rounds > 0; --rounds) {
        key = Digest::digest(key);
    }
    return {key, Digest::digest(key), "SEED-CBC"};
}

SecretBytes unwrapStage(ByteView stage) {
    return cipherFor(stage.first(kSeedSize)).decrypt(stage.subspan(kSeedSize));
}

SecretBytes randomText(std::size_t size) {
    constexpr std::string_view kLetters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    // Only 32 random bytes are drawn, so size must not exceed 32; bytes added by resize would be
    // zero and all become "A".
    SecretBytes text = crypto::randomBytes32();
    text.resize(size);
    for (auto& byte : text) {
        // There are 64 letters and 256 is a multiple of 64, so each letter is equally likely.
        byte = kLetters[byte % kLetters.size()];
    }
    return text;
}

void appendStage(SecretBytes& record, ByteView content) {
    const SecretBytes seed = randomText(kSeedSize);
    // Padding rounds up to the next 16 bytes: the password's 24 become 32, which with the seed
    // make the 64 of the first stage.
    const SecretBytes cipherText = cipherFor(seed).encrypt(content);
    record.insert(record.end(), seed.begin(), seed.end());
    record.insert(record.end(), cipherText.begin(), cipherText.end());
}

// PBES2 with AES-256-CBC and a salt of 32 bytes comes to the size that the record has room for.
SecretBytes makeKeyFile(std::string_view password) {
    const crypto::Key key(EVP_RSA_gen(kKeyBits));
    require(key != nullptr, "RSA key generation fail");
    const KeyInfo info(EVP_PKEY2PKCS8(key.get()));
    require(info != nullptr, "EVP_PKEY2PKCS8");
    SecretBytes salt = crypto::randomBytes32();
    // With -1 as the algorithm, OpenSSL uses PBES2 with the cipher given.
    const KeyFile file(PKCS8_encrypt(-1, EVP_aes_256_cbc(), password.data(),
                                     static_cast<int>(password.size()), salt.data(),
                                     static_cast<int>(salt.size()), kIterations, info.get()));
    require(file != nullptr, "PKCS8_encrypt");
    return crypto::toDer(i2d_X509_SIG, *file);
}

crypto::Key readKeyFile(ByteView der, std::string_view password) {
    const KeyFile file = crypto::fromDer<X509_SIG_free>(d2i_X509_SIG, der, crypto::Tail::Allowed);
    const KeyInfo info(file ? PKCS8_decrypt_ex(file.get(), password.data(),
                                               static_cast<int>(password.size()), libraryContext(),
                                               nullptr)
                            : nullptr);
    crypto::Key key(info ? EVP_PKCS82PKEY(info.get()) : nullptr);
    // A wrong password or damaged file is an ordinary empty result here, so its errors must not
    // stay in the thread's OpenSSL queue.
    ERR_clear_error();
    return key;
}

}  // namespace

crypto::Key unwrap(ByteView record) {
    if (record.size() != kSize) {
        return nullptr;
    }
    const SecretBytes password = unwrapStage(record.first(kPasswordStageSize));
    return readKeyFile(unwrapStage(record.subspan(kPasswordStageSize)), platform::asText(password));
}

SecretBytes generate() {
    // Now and then a key's numbers are short enough to make the file one block too small.
    constexpr int kAttempts = 32;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const SecretBytes password = randomText(kPasswordSize);
        SecretBytes record;
        appendStage(record, password);
        appendStage(record, makeKeyFile(platform::asText(password)));
        // The second stage has 1456 - 64 - 32 = 1360 bytes of cipher text. Padding adds 1 to 16
        // bytes, so only key files of 1344 to 1359 bytes fit.
        if (record.size() == kSize) {
            return record;
        }
    }
    throw crypto::CryptoException("no key file fits the channel key record");
}

}  // namespace common::AgentKeyBlob
