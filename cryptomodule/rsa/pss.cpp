/*
 * Signing fills a block with the separator, a fresh salt and the salted hash, masks the data with
 * that hash, adds the trailer and applies the private operation. Verification goes backwards: it
 * recovers the block, checks what can be seen under the mask, unmasks, checks the rest, and hashes
 * again with the salt it found. Both work on the same Fields, which are views into the block, so
 * the block must outlive them.
 */
#include "cryptomodule/rsa/pss.h"

#include <algorithm>

#include "cryptomodule/core/error.h"
#include "cryptomodule/random/system_random.h"
#include "cryptomodule/rsa/mask.h"

namespace cryptomodule::rsa::pss {
namespace {

constexpr uint8_t kSeparator = 1;
constexpr uint8_t kTrailer = 0xBC;

constexpr auto isZero = [](uint8_t byte) { return byte == 0; };

// The encoded message has emBits = modBits - 1 bits in emLen = ceil(emBits / 8) bytes (RFC 8017,
// 9.1): one byte less than the block when modBits - 1 is a multiple of 8.
struct Layout {
    // For 1024 bits the size is 1030 / 8 = 128 and the mask 0xFF >> 1 = 0x7F. For 1025 bits the
    // size is still 128, one less than the modulus takes, and the mask is 0xFF.
    explicit Layout(const PublicKey& key)
        : size((key.n.bitLength() + 6) / 8),
          topByteMask(static_cast<uint8_t>(0xFF >> (8 * size - (key.n.bitLength() - 1)))) {}

    size_t size;
    uint8_t topByteMask;  // The bits of the first byte that lie within emBits.
};

// A block is the data (zeros, the separator and the salt), the salted hash and the trailer.
struct Fields {
    // Later members are computed from earlier ones, so the order of declaration matters. With 128
    // bytes and a 20-byte hash, the data is 107 bytes: 86 of padding, the separator at 86 and the
    // salt from 87. The salted hash starts at 107 and the trailer is at 127.
    Fields(MutableByteView block, size_t hashSize, uint8_t topByteMask)
        : data(block.first(block.size() - hashSize - 1)),
          padding(data.first(data.size() - hashSize - 1)),
          separator(data[padding.size()]),
          salt(data.last(hashSize)),
          saltedHash(block.subspan(data.size(), hashSize)),
          topByteMask(topByteMask) {}

    // XOR undoes itself, so one function both masks and unmasks. The salted hash must be in place
    // first, since it is the seed.
    void toggleMask() const {
        applyMask(data, saltedHash, saltedHash.size());
        data[0] &= topByteMask;
    }

    MutableByteView data;
    MutableByteView padding;
    uint8_t& separator;
    MutableByteView salt;
    MutableByteView saltedHash;
    uint8_t topByteMask;
};

Layout checkSizes(const PublicKey& key, const DigestAlgorithm& hash, ByteView digest) {
    const Layout layout(key);
    // At the least size allowed, the padding is empty and the data is just the separator and the
    // salt.
    require(digest.size() == hash.size && layout.size >= 2 * hash.size + 2);
    return layout;
}

DigestValue hashWithSalt(const DigestAlgorithm& hash, ByteView digest, ByteView salt) {
    constexpr std::array<uint8_t, 8> kZeros{};
    return Digest(hash).update(kZeros).update(digest).update(salt).finish();
}

}  // namespace

SecretBytes sign(const PrivateKey& key, const DigestAlgorithm& hash, ByteView digest) {
    const Layout layout = checkSizes(key.publicKey, hash, digest);
    Bytes block(layout.size);
    const Fields fields(block, hash.size, layout.topByteMask);
    fields.separator = kSeparator;
    fillRandom(fields.salt);
    // The padding is not written: it keeps the zeros that the block was created with.
    std::ranges::copy(hashWithSalt(hash, digest, fields.salt), fields.saltedHash.begin());
    fields.toggleMask();
    block.back() = kTrailer;
    return privateOperation(key, block);
}

bool verify(const PublicKey& key, const DigestAlgorithm& hash, ByteView digest,
            ByteView signature) {
    const Layout layout = checkSizes(key, hash, digest);
    if (signature.size() > key.blockSize || !key.covers(signature)) {
        return false;
    }
    const SecretBytes value = publicOperation(key, signature);
    const size_t extra = value.size() - layout.size;
    require(std::ranges::all_of(ByteView(value).first(extra), isZero), CRYPT_VERIFY_INVALID);
    SecretBytes block(value.begin() + static_cast<std::ptrdiff_t>(extra), value.end());
    // Checked before unmasking, because toggleMask clears the bits outside emBits and would hide
    // any that were set.
    require(block.back() == kTrailer && (block[0] & ~layout.topByteMask) == 0,
            CRYPT_VERIFY_INVALID);
    const Fields fields(block, hash.size, layout.topByteMask);
    fields.toggleMask();
    require(std::ranges::all_of(fields.padding, isZero) && fields.separator == kSeparator,
            CRYPT_VERIFY_INVALID);
    // A sound encoding with the wrong hash gives false; the malformed ones have thrown by now.
    return std::ranges::equal(hashWithSalt(hash, digest, fields.salt), fields.saltedHash);
}

}  // namespace cryptomodule::rsa::pss
