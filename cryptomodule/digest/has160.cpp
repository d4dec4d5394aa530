// HAS-160 (TTAS.KO-12.0011/R2).
#include "cryptomodule/digest/frame.h"
#include "cryptomodule/digest/sha1.h"

namespace cryptomodule {
namespace {

struct Round {
    // Word i of a round is message word (firstWord + wordStride * i) % 16. The strides are odd, so
    // i from 0 to 15 reaches every word once.
    unsigned firstWord;
    unsigned wordStride;
    int rotationOfB;
    uint32_t constant;
};

constexpr Round kRounds[] = {
    {0, 1, 10, 0},
    {3, 3, 17, 0x5A827999},
    {12, 9, 25, 0x6ED9EBA1},
    {7, 11, 30, 0x8F1BBCDC},
};

// One rotation per step; each round goes through the same twenty.
constexpr int kRotationsOfA[] = {5, 11, 7, 15, 6, 13, 8, 14, 7, 12,
                                 9, 11, 8, 15, 6, 12, 9, 14, 5, 13};

// Round 0 picks c where a bit of b is set and d where it is clear. Rounds 1 and 3 share the plain
// XOR.
constexpr uint32_t mix(unsigned round, uint32_t b, uint32_t c, uint32_t d) {
    switch (round) {
        case 0:
            return d ^ (b & (c ^ d));
        case 2:
            return c ^ (b | ~d);
        default:
            return b ^ c ^ d;
    }
}

// A round takes the message words in four groups of four. Each group is preceded by the XOR of the
// group two further on.
[[gnu::always_inline]] inline uint32_t stepInput(const uint32_t* words, const Round& round,
                                                 unsigned step) {
    const auto word = [&](unsigned i) {
        return words[(round.firstWord + round.wordStride * i) % 16];
    };
    const unsigned group = step / 5;
    // Steps 0, 5, 10 and 15 take an XOR of four words; the others take one word each. Step 7 is in
    // group 1 and takes word(5).
    if (step % 5 != 0) {
        return word(4 * group + step % 5 - 1);
    }
    // Flipping bit 1 pairs group 0 with 2 and 1 with 3, so step 0 combines words 8 to 11 of the
    // round's order.
    const unsigned first = 4 * (group ^ 2);
    return word(first) ^ word(first + 1) ^ word(first + 2) ^ word(first + 3);
}

struct Has160 {
    using Word = uint32_t;
    static constexpr size_t kSize = 20;
    static constexpr auto kOrder = std::endian::little;
    static constexpr auto kInitial = kSha1Initial;

    static void compress(Word* chain, const uint8_t* block, size_t count) {
        // One buffer serves all blocks and is wiped when the function returns.
        SecretArray<Word, 16> words;
        for (; count != 0; --count, block += 64) {
            loadBlock<kOrder>(words.data(), block);
            auto [a, b, c, d, e] = std::array{chain[0], chain[1], chain[2], chain[3], chain[4]};
#pragma GCC unroll 80
            for (unsigned i = 0; i < 80; ++i) {
                const Round& round = kRounds[i / 20];
                // Formed first, because it needs b, c, d and e as they were before the shift
                // below.
                const Word sum = e + stepInput(words.data(), round, i % 20) + round.constant +
                                 mix(i / 20, b, c, d);
                // The shift runs from e down to a, so each variable is copied before it is
                // overwritten.
                e = d;
                d = c;
                c = std::rotl(b, round.rotationOfB);
                b = a;
                a = std::rotl(a, kRotationsOfA[i % 20]) + sum;
            }
            addToChain(chain, {a, b, c, d, e});
        }
    }
};

}  // namespace

// The table is filled at compile time, so code that runs in static constructors can already use
// it.
constinit const DigestAlgorithm kHas160 = DigestFrame<Has160>::algorithm();

}  // namespace cryptomodule
