// What AES and ARIA have in common: a state of four little-endian words, round keys of that shape,
// and decryption that is the same walk over other keys.
#pragma once

#include "cryptomodule/cipher/block_cipher.h"
#include "cryptomodule/core/endian.h"

namespace cryptomodule {

using Words = std::array<uint32_t, 4>;

inline Words loadWords(const uint8_t* in) {
    return {loadLittle<uint32_t>(in), loadLittle<uint32_t>(in + 4), loadLittle<uint32_t>(in + 8),
            loadLittle<uint32_t>(in + 12)};
}

inline void storeWords(uint8_t* out, const Words& words) {
    for (size_t i = 0; i < words.size(); ++i) {
        storeLittle(out + 4 * i, words[i]);
    }
}

inline Words operator^(const Words& a, const Words& b) {
    return {a[0] ^ b[0], a[1] ^ b[1], a[2] ^ b[2], a[3] ^ b[3]};
}

struct RoundKeys {
    static constexpr size_t kMaxRounds = 16;

    size_t rounds = 0;
    SecretArray<Words, kMaxRounds + 1> keys;

    // The keys of decryption: in reverse order, all but the outer two passed through `unmix`.
    template <typename Unmix>
    RoundKeys inverted(Unmix unmix) const {
        RoundKeys result{.rounds = rounds};
        for (size_t i = 0; i <= rounds; ++i) {
            result.keys[rounds - i] = i == 0 || i == rounds ? keys[i] : unmix(keys[i]);
        }
        return result;
    }
};

// The portable form of either cipher, from its functions over one block.
template <Words (*Encrypt)(const RoundKeys&, Words), Words (*Decrypt)(const RoundKeys&, Words)>
class WordCipher final : public BlockCipher {
public:
    WordCipher(const RoundKeys& forward, const RoundKeys& backward)
        : forward_(forward), backward_(backward) {}

    size_t blockSize() const override { return kLongBlock; }

    void encrypt(const uint8_t* in, uint8_t* out, size_t blocks) const override {
        for (; blocks != 0; --blocks, in += kLongBlock, out += kLongBlock) {
            storeWords(out, Encrypt(forward_, loadWords(in)));
        }
    }

    void decrypt(const uint8_t* in, uint8_t* out, size_t blocks) const override {
        for (; blocks != 0; --blocks, in += kLongBlock, out += kLongBlock) {
            storeWords(out, Decrypt(backward_, loadWords(in)));
        }
    }

private:
    RoundKeys forward_;
    RoundKeys backward_;
};

// The forms for x86-64. Need cpu().aes.
BlockCipherPtr makeAesX86(const RoundKeys& forward, const RoundKeys& backward);
BlockCipherPtr makeAriaX86(const RoundKeys& forward, const RoundKeys& backward);

}  // namespace cryptomodule
