/*
 * Computes HMAC by hashing twice: the inner pass takes the padded key and the message, the outer
 * pass the padded key and the inner result. A key longer than a block is first replaced by its
 * digest, so that keyedDigest gets one that fits its buffer.
 */
#include "cryptomodule/digest/hmac.h"

#include <algorithm>

namespace cryptomodule {
namespace {

constexpr uint8_t kInnerPad = 0x36;
constexpr uint8_t kOuterPad = 0x5C;

DigestValue keyedDigest(const DigestAlgorithm& algorithm, ByteView key, uint8_t pad,
                        ByteView message) {
    // Starts as zeros, which pads a short key to the block size. The XOR covers the whole buffer,
    // but only the first blockSize bytes are hashed.
    SecretArray<uint8_t, kMaxDigestBlockSize> block;
    std::ranges::copy(key, block.data());
    for (uint8_t& byte : block) {
        byte ^= pad;
    }
    return Digest(algorithm).update({block.data(), algorithm.blockSize}).update(message).finish();
}

DigestValue hmacWithShortKey(const DigestAlgorithm& algorithm, ByteView key, ByteView message) {
    return keyedDigest(algorithm, key, kOuterPad, keyedDigest(algorithm, key, kInnerPad, message));
}

}  // namespace

DigestValue hmacOf(const DigestAlgorithm& algorithm, ByteView key, ByteView message) {
    // A key of exactly one block is used as it is.
    if (key.size() > algorithm.blockSize) {
        return hmacWithShortKey(algorithm, digestOf(algorithm, key), message);
    }
    return hmacWithShortKey(algorithm, key, message);
}

}  // namespace cryptomodule
