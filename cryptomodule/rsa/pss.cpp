#include "cryptomodule/rsa/pss.h"

#include <algorithm>

#include "cryptomodule/core/error.h"
#include "cryptomodule/random/system_random.h"
#include "cryptomodule/rsa/mask.h"

namespace cryptomodule::rsa::pss {
namespace {

constexpr uint8_t kSeparator = 1;
constexpr uint8_t kTrailer = 0xBC;
constexpr uint8_t kLargestFirstByte = 0x7F;

// A block is the data (zeros, the separator and the salt), the salted hash and the trailer.
struct Fields {
    Fields(MutableByteView block, size_t hashSize)
        : data(block.first(block.size() - hashSize - 1)),
          padding(data.first(data.size() - hashSize - 1)),
          separator(data[padding.size()]),
          salt(data.last(hashSize)),
          saltedHash(block.subspan(data.size(), hashSize)) {}

    void toggleMask() const {
        applyMask(data, saltedHash, saltedHash.size());
        data[0] &= kLargestFirstByte;
    }

    MutableByteView data;
    MutableByteView padding;
    uint8_t& separator;
    MutableByteView salt;
    MutableByteView saltedHash;
};

void checkSizes(const PublicKey& key, const DigestAlgorithm& hash, ByteView digest) {
    require(digest.size() == hash.size && key.blockSize >= 2 * hash.size + 2);
}

DigestValue hashWithSalt(const DigestAlgorithm& hash, ByteView digest, ByteView salt) {
    constexpr std::array<uint8_t, 8> kZeros{};
    return Digest(hash).update(kZeros).update(digest).update(salt).finish();
}

}  // namespace

SecretBytes sign(const PrivateKey& key, const DigestAlgorithm& hash, ByteView digest) {
    checkSizes(key.publicKey, hash, digest);
    Bytes block(key.publicKey.blockSize);
    const Fields fields(block, hash.size);
    fields.separator = kSeparator;
    fillRandom(fields.salt);
    std::ranges::copy(hashWithSalt(hash, digest, fields.salt), fields.saltedHash.begin());
    fields.toggleMask();
    block.back() = kTrailer;
    return privateOperation(key, block);
}

bool verify(const PublicKey& key, const DigestAlgorithm& hash, ByteView digest,
            ByteView signature) {
    checkSizes(key, hash, digest);
    if (signature.size() > key.blockSize || !key.covers(signature)) {
        return false;
    }
    SecretBytes block = publicOperation(key, signature);
    require(block.back() == kTrailer && block[0] <= kLargestFirstByte, CRYPT_VERIFY_INVALID);
    const Fields fields(block, hash.size);
    fields.toggleMask();
    require(std::ranges::all_of(fields.padding, [](uint8_t byte) { return byte == 0; }) &&
                fields.separator == kSeparator,
            CRYPT_VERIFY_INVALID);
    return std::ranges::equal(hashWithSalt(hash, digest, fields.salt), fields.saltedHash);
}

}  // namespace cryptomodule::rsa::pss
