// SEED (RFC 4269).
#include "cryptomodule/cipher/block_cipher.h"
#include "cryptomodule/cipher/sbox.h"
#include "cryptomodule/core/endian.h"

namespace cryptomodule {
namespace {

// The count must be even, as allRounds takes the rounds in pairs and makeSeed's keys fill one
// array slot per round.
constexpr size_t kRounds = 16;
constexpr uint32_t kGoldenRatio = 0x9E3779B9;
constexpr unsigned kModulus = 0x163;

// One block is a single chain of table look-ups; this many side by side keep the processor busy.
constexpr size_t kLanes = 4;

// Entry 0 of each box is its constant, because zero to a power picks no column. Entry 1 of the
// first box is 0xA9 ^ 0x2C = 0x85, because only bit 0 of the power is set.
constexpr SBox kBoxes[] = {
    makeSBox(kModulus, 247, 0xA9, {0x2C, 0xD0, 0x69, 0xC2, 0x41, 0x44, 0x58, 0xE2}),
    makeSBox(kModulus, 251, 0x38, {0xD0, 0x2A, 0xE1, 0x2C, 0x21, 0x30, 0xA2, 0x6C}),
};

// SS0 to SS3: the S-boxes together with the masks of the function G.
constexpr auto kTables = [] {
    constexpr uint32_t kMasks = 0x3FCFF3FC;
    std::array<std::array<uint32_t, 256>, 4> tables{};
    for (int i = 0; i < 4; ++i) {
        for (size_t x = 0; x < 256; ++x) {
            // The multiplication copies the S-box byte into all four bytes of the word, and the
            // mask then clears two bits in each, a different pair per byte. For i = 0 and x = 0
            // this is 0xA9A9A9A9 & 0x3FCFF3FC = 0x2989A1A8.
            tables[i][x] = (kBoxes[i % 2][x] * 0x01010101U) & std::rotr(kMasks, 8 * i);
        }
    }
    return tables;
}();

// Byte n of x, counted from the least significant, indexes table n. The tables already hold the
// masked copies, so four look-ups and three XORs do both the substitution and the mixing.
[[gnu::always_inline]] inline uint32_t g(uint32_t x) {
    return kTables[0][x & 0xFF] ^ kTables[3][x >> 24] ^ kTables[1][(x >> 8) & 0xFF] ^
           kTables[2][(x >> 16) & 0xFF];
}

// Eight bytes of a block as two big-endian words, or the two words of one round key.
struct Half {
    uint32_t high;
    uint32_t low;

    static Half load(const uint8_t* in) {
        return {loadBig<uint32_t>(in), loadBig<uint32_t>(in + 4)};
    }

    void store(uint8_t* out) const { storeBig(out, uint64_t{high} << 32 | low); }

    Half operator^(const Half& other) const { return {high ^ other.high, low ^ other.low}; }
};

using RoundKeys = SecretArray<Half, kRounds>;

// One Feistel round on independent blocks: target is XORed with a function of source and key, and
// source stays as it is. Each loop takes one dependent step for all lanes, so that their look-ups
// can overlap in the processor.
template <size_t Lanes>
[[gnu::always_inline]] inline void round(Half (&target)[Lanes], const Half (&source)[Lanes],
                                         Half key) {
    uint32_t c[Lanes];
    uint32_t d[Lanes];
#pragma GCC unroll 8
    for (size_t i = 0; i < Lanes; ++i) {
        c[i] = source[i].high ^ key.high;
        d[i] = g(c[i] ^ source[i].low ^ key.low);
    }
#pragma GCC unroll 8
    for (size_t i = 0; i < Lanes; ++i) {
        // The additions here and below wrap modulo 2^32, which the cipher relies on.
        c[i] = g(c[i] + d[i]);
    }
#pragma GCC unroll 8
    for (size_t i = 0; i < Lanes; ++i) {
        // The new d has to be in place before the next line, which uses it both alone and in the
        // sum with c.
        d[i] = g(c[i] + d[i]);
        target[i] = target[i] ^ Half { c[i] + d[i], d[i] };
    }
}

// The result is `right` followed by `left`.
template <size_t Lanes>
[[gnu::always_inline]] inline void allRounds(Half (&left)[Lanes], Half (&right)[Lanes],
                                             const RoundKeys& keys) {
    // The halves swap roles from one round to the next instead of being moved. The last round
    // changes `right`, which is why the result reads right before left.
    for (size_t i = 0; i < kRounds; i += 2) {
        round(left, right, keys[i]);
        round(right, left, keys[i + 1]);
    }
}

template <size_t Lanes>
void transform(const RoundKeys& keys, const uint8_t* in, uint8_t* out, size_t blocks) {
    // Takes whole groups of Lanes blocks and leaves the rest to the single-lane form: with four
    // lanes, 10 blocks run as 4, 4, 1 and 1. A group is loaded in full before its first store, so
    // `out` may be the same buffer as `in`.
    for (; blocks >= Lanes; blocks -= Lanes) {
        Half left[Lanes];
        Half right[Lanes];
#pragma GCC unroll 8
        for (size_t i = 0; i < Lanes; ++i, in += kLongBlock) {
            left[i] = Half::load(in);
            right[i] = Half::load(in + 8);
        }
        allRounds(left, right, keys);
#pragma GCC unroll 8
        for (size_t i = 0; i < Lanes; ++i, out += kLongBlock) {
            right[i].store(out);
            left[i].store(out + 8);
        }
    }
    // Fewer than Lanes blocks are left here, and in and out already point at them. The condition
    // ends the recursion at one lane.
    if constexpr (Lanes > 1) {
        transform<1>(keys, in, out, blocks);
    }
}

class Seed final : public BlockCipher {
public:
    // Reads 16 bytes of the key without looking at its size, so a shorter key must not get this
    // far.
    explicit Seed(ByteView key) {
        auto first = loadBig<uint64_t>(key.data());
        auto second = loadBig<uint64_t>(key.data() + 8);
        for (size_t i = 0; i < kRounds; ++i) {
            // The constant of round i is the first one rotated left by i bits: round 1 has
            // 0x3C6EF373.
            const uint32_t constant = std::rotl(kGoldenRatio, static_cast<int>(i));
            // The upper halves are shifted down before they are added, so no carry from the lower
            // halves gets in. The lower halves need no such care: carries and borrows only move
            // upwards, and the cast drops them.
            forward_[i] = {g(static_cast<uint32_t>((first >> 32) + (second >> 32) - constant)),
                           g(static_cast<uint32_t>(first - second + constant))};
            // Decryption is the same walk with the round keys in reverse order, so transform
            // serves both directions.
            backward_[kRounds - 1 - i] = forward_[i];
            // The two key halves rotate in turn, and only after this round's key has been taken
            // from them.
            if (i % 2 == 0) {
                first = std::rotr(first, 8);
            } else {
                second = std::rotl(second, 8);
            }
        }
    }

    size_t blockSize() const override { return kLongBlock; }

    void encrypt(const uint8_t* in, uint8_t* out, size_t blocks) const override {
        transform<kLanes>(forward_, in, out, blocks);
    }

    void decrypt(const uint8_t* in, uint8_t* out, size_t blocks) const override {
        transform<kLanes>(backward_, in, out, blocks);
    }

    // Each block needs the ciphertext before it, so this runs in one lane. The chain stays in two
    // Half values between blocks and is written back once at the end, ready for a following call;
    // with no blocks it is left unchanged.
    void encryptCbc(uint8_t* chain, const uint8_t* in, uint8_t* out, size_t blocks) const override {
        Half first = Half::load(chain);
        Half second = Half::load(chain + 8);
        for (; blocks != 0; --blocks, in += kLongBlock, out += kLongBlock) {
            Half left[] = {first ^ Half::load(in)};
            Half right[] = {second ^ Half::load(in + 8)};
            allRounds(left, right, forward_);
            first = right[0];
            second = left[0];
            first.store(out);
            second.store(out + 8);
        }
        first.store(chain);
        second.store(chain + 8);
    }

private:
    RoundKeys forward_;
    RoundKeys backward_;
};

}  // namespace

BlockCipherPtr makeSeed(ByteView key) {
    return std::make_unique<Seed>(key);
}

}  // namespace cryptomodule
