/*
 * Encryption and signing share one block layout, built by frame; encryption then replaces its FF
 * padding with random bytes. Decryption looks for the end of the padding by masks, without
 * branching on the contents, and hands the result to releaseMessage. Verification parses nothing:
 * it builds the block that a correct signature must yield and compares the two whole.
 */
#include "cryptomodule/rsa/pkcs1_v15.h"

#include <algorithm>
#include <string_view>

#include "cryptomodule/core/error.h"
#include "cryptomodule/random/system_random.h"

namespace cryptomodule::rsa::v15 {
namespace {

using namespace std::string_view_literals;

// A block is 00, its type, at least eight bytes of padding, 00 and the payload.
constexpr uint8_t kSignatureType = 1;
constexpr uint8_t kEncryptionType = 2;
constexpr size_t kPaddingStart = 2;
constexpr size_t kMinPadding = 8;
constexpr size_t kOverhead = kPaddingStart + kMinPadding + 1;

struct DigestInfoPrefix {
    const DigestAlgorithm* hash;
    std::string_view der;
};

// The sv suffix takes each length from the literal itself, so the zero bytes inside do not end the
// string.
constexpr DigestInfoPrefix kPrefixes[] = {
    {&kMd5, "\x30\x20\x30\x0c\x06\x08\x2a\x86\x48\x86\xf7\x0d\x02\x05\x05\x00\x04\x10"sv},
    {&kSha1, "\x30\x21\x30\x09\x06\x05\x2b\x0e\x03\x02\x1a\x05\x00\x04\x14"sv},
    {&kHas160, "\x30\x24\x30\x0c\x06\x08\x2a\x83\x1a\x8c\x9a\x44\x01\x02\x05\x00\x04\x14"sv},
    {&kSha256, "\x30\x31\x30\x0d\x06\x09\x60\x86\x48\x01\x65\x03\x04\x02\x01\x05\x00\x04\x20"sv},
    {&kSha384, "\x30\x41\x30\x0d\x06\x09\x60\x86\x48\x01\x65\x03\x04\x02\x02\x05\x00\x04\x30"sv},
    {&kSha512, "\x30\x51\x30\x0d\x06\x09\x60\x86\x48\x01\x65\x03\x04\x02\x03\x05\x00\x04\x40"sv},
};

// A block whose padding is all FF.
SecretBytes frame(size_t size, uint8_t type, ByteView payload) {
    // Keeps at least eight bytes of padding: a 128-byte block takes a payload of up to 117.
    require(payload.size() + kOverhead <= size, CRYPT_ERR_PLAINTEXT_LENGTH);
    SecretBytes block(size, 0xFF);
    block[0] = 0;
    block[1] = type;
    block[size - payload.size() - 1] = 0;
    std::ranges::copy_backward(payload, block.end());
    return block;
}

SecretBytes signatureBlock(size_t size, const DigestAlgorithm& hash, ByteView digest) {
    // Compares addresses, not contents, so the caller must pass one of the algorithm objects
    // listed above; a copy of one is not found.
    const auto* prefix = std::ranges::find(kPrefixes, &hash, &DigestInfoPrefix::hash);
    require(prefix != std::end(kPrefixes), CRYPT_ERR_UNKNOWN_ALGORITHM);
    Bytes digestInfo(prefix->der.size() + digest.size());
    std::ranges::copy(digest, std::ranges::copy(prefix->der, digestInfo.begin()).out);
    return frame(size, kSignatureType, digestInfo);
}

}  // namespace

SecretBytes encrypt(const PublicKey& key, ByteView message) {
    SecretBytes block = frame(key.blockSize, kEncryptionType, message);
    // With a block of 128 bytes and a message of 100, this is the 25 bytes from index 2 to 26; the
    // 00 is at 27 and the message starts at 28.
    const MutableByteView padding =
        std::span(block).subspan(kPaddingStart, block.size() - message.size() - kPaddingStart - 1);
    fillRandom(padding);
    for (uint8_t& byte : padding) {
        // Decryption ends the padding at its first zero, so a zero drawn here would cut it short
        // and put padding into the message.
        while (byte == 0) {
            fillRandom({&byte, 1});
        }
    }
    return publicOperation(key, block);
}

SecretBytes decrypt(const PrivateKey& key, ByteView ciphertext) {
    const SecretBytes block = openCiphertext(key, ciphertext);
    Mask wellFormed = maskIfZero(block[0]) & maskIfEqual(block[1], kEncryptionType);
    Mask separated = 0;
    size_t start = 0;
    for (size_t i = kPaddingStart; i < block.size(); ++i) {
        const Mask zero = maskIfZero(block[i]);
        // This branch depends on the position alone. A zero at index 2 to 9 means fewer than eight
        // bytes of padding.
        if (i < kPaddingStart + kMinPadding) {
            wellFormed &= ~zero;
        }
        // Only the first zero sets the start; later ones are part of the message.
        start = select(zero & ~separated, i + 1, start);
        separated |= zero;
    }
    // A block with no zero at all leaves separated at 0 and is refused as well.
    return releaseMessage(block, wellFormed & separated, start);
}

SecretBytes sign(const PrivateKey& key, const DigestAlgorithm& hash, ByteView digest) {
    return privateOperation(key, signatureBlock(key.publicKey.blockSize, hash, digest));
}

bool verify(const PublicKey& key, const DigestAlgorithm& hash, ByteView digest,
            ByteView signature) {
    const SecretBytes expected = signatureBlock(key.blockSize, hash, digest);
    // The public operation runs only on a signature that the key covers.
    return key.covers(signature) && publicOperation(key, signature) == expected;
}

}  // namespace cryptomodule::rsa::v15
