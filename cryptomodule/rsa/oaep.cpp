/*
 * Encryption lays out a block, masks the data with the seed and then the seed with the masked
 * data, and applies the public operation. Decryption takes off the two masks in the reverse order,
 * scans the data to its end without branching on its contents, and leaves the verdict to
 * releaseMessage.
 */
#include "cryptomodule/rsa/oaep.h"

#include <algorithm>

#include "cryptomodule/core/error.h"
#include "cryptomodule/random/system_random.h"
#include "cryptomodule/rsa/mask.h"

namespace cryptomodule::rsa::oaep {
namespace {

constexpr uint8_t kSeparator = 1;

// A block is 00, the seed and the data: the label's hash, zeros, the separator and the message.
struct Fields {
    Fields(MutableByteView block, size_t hashSize)
        : seed(block.subspan(1, hashSize)), data(block.subspan(1 + hashSize)) {}

    MutableByteView seed;
    MutableByteView data;
};

// The seed and the label's hash, plus the leading 00 and the separator. With a 20-byte hash that
// is 42 bytes, so a 128-byte block takes a message of up to 86.
size_t overhead(const DigestAlgorithm& hash) {
    return 2 * hash.size + 2;
}

}  // namespace

SecretBytes encrypt(const PublicKey& key, const DigestAlgorithm& hash, ByteView message) {
    require(message.size() + overhead(hash) <= key.blockSize, CRYPT_ERR_PLAINTEXT_LENGTH);
    SecretBytes block(key.blockSize);
    const auto [seed, data] = Fields(block, hash.size);
    fillRandom(seed);
    std::ranges::copy(digestOf(hash, {}), data.begin());
    data[data.size() - message.size() - 1] = kSeparator;
    std::ranges::copy_backward(message, data.end());
    applyMask(data, seed, hash.size);
    applyMask(seed, data, hash.size);
    return publicOperation(key, block);
}

SecretBytes decrypt(const PrivateKey& key, const DigestAlgorithm& hash, ByteView ciphertext) {
    SecretBytes block = openCiphertext(key, ciphertext);
    require(block.size() >= overhead(hash), CRYPT_VERIFY_INVALID);
    const auto [seed, data] = Fields(block, hash.size);
    applyMask(seed, data, hash.size);
    applyMask(data, seed, hash.size);

    const DigestValue labelHash = digestOf(hash, {});
    Mask wellFormed = maskIfZero(block[0]);
    for (size_t i = 0; i < hash.size; ++i) {
        wellFormed &= maskIfEqual(data[i], labelHash[i]);
    }
    Mask separated = 0;
    size_t start = 0;
    for (size_t i = hash.size; i < data.size(); ++i) {
        const Mask separator = maskIfEqual(data[i], kSeparator);
        // Takes effect at the first 01 only; a later one belongs to the message.
        start = select(separator & ~separated, i + 1, start);
        separated |= separator;
        // Before the separator only zeros may stand; from it on, any byte will do.
        wellFormed &= separated | maskIfZero(data[i]);
    }
    return releaseMessage(data, wellFormed & separated, start);
}

}  // namespace cryptomodule::rsa::oaep
