// Blowfish (Schneier, 1993).
#include <algorithm>

#include "cryptomodule/cipher/blowfish_pi.h"
#include "cryptomodule/cipher/short_block_cipher.h"

namespace cryptomodule {
namespace {

constexpr int kRounds = 16;
constexpr size_t kSubkeys = kRounds + 2;

class Blowfish {
public:
    explicit Blowfish(ByteView key) {
        std::ranges::copy(kPiFraction, words_.data());
        // The key repeats, most significant byte first, over the 72 bytes of the P-array. Bytes of
        // the key beyond those are ignored, and it must not be empty, because of the remainder.
        for (size_t i = 0; i < 4 * kSubkeys; ++i) {
            words_[i / 4] ^= uint32_t{key[i % key.size()]} << (24 - 8 * (i % 4));
        }
        uint64_t block = 0;
        // Each encryption already uses the words replaced before it, so the pairs have to be
        // filled in this order, one at a time.
        for (size_t i = 0; i < words_.size(); i += 2) {
            block = encrypt(block);
            words_[i] = static_cast<uint32_t>(block >> 32);
            words_[i + 1] = static_cast<uint32_t>(block);
        }
    }

    uint64_t encrypt(uint64_t block) const { return run<1>(block, &words_[0]); }
    uint64_t decrypt(uint64_t block) const { return run<-1>(block, &words_[kSubkeys - 1]); }

private:
    uint32_t f(uint32_t x) const {
        const auto box = [&](unsigned i) { return words_[kSubkeys + 256 * i + byteOf(x, 3 - i)]; };
        return ((box(0) + box(1)) ^ box(2)) + box(3);
    }

    template <ptrdiff_t Step>
    uint64_t run(uint64_t block, const uint32_t* subkeys) const {
        uint32_t left = static_cast<uint32_t>(block >> 32) ^ subkeys[0];
        auto right = static_cast<uint32_t>(block);
        // Two rounds a turn, so the halves need no swap. Subkeys 1 to 16 go here, counted from the
        // far end when Step is -1; the last one is XORed in on return, where the halves change
        // places.
        for (int i = 1; i < kRounds; i += 2) {
            right ^= subkeys[Step * i] ^ f(left);
            left ^= subkeys[Step * (i + 1)] ^ f(right);
        }
        return uint64_t{right ^ subkeys[Step * (kRounds + 1)]} << 32 | left;
    }

    // The P-array, then the four S-boxes.
    SecretArray<uint32_t, std::size(kPiFraction)> words_;
};

}  // namespace

BlockCipherPtr makeBlowfish(ByteView key) {
    return std::make_unique<ShortBlockCipher<Blowfish>>(key);
}

}  // namespace cryptomodule
