// SHA-256, SHA-384 and SHA-512 (FIPS 180-4).
#include "cryptomodule/core/cpu.h"
#include "cryptomodule/digest/frame.h"
#include "cryptomodule/digest/sha2_constants.h"
#include "cryptomodule/digest/sha_x86.h"

namespace cryptomodule {
namespace {

// The distances of the standard's four functions: upper-case and lower-case sigma, 0 and 1.
struct Distances {
    int sum0[3];
    int sum1[3];
    // In both sigmas the third distance is a shift, not a rotation, so its order in the list
    // matters.
    int sigma0[3];
    int sigma1[3];
};

template <typename Word>
constexpr Word sum(Word x, const int (&by)[3]) {
    return std::rotr(x, by[0]) ^ std::rotr(x, by[1]) ^ std::rotr(x, by[2]);
}

template <typename Word>
constexpr Word sigma(Word x, const int (&by)[3]) {
    return std::rotr(x, by[0]) ^ std::rotr(x, by[1]) ^ (x >> by[2]);
}

// Serves both word sizes: a block is 16 words, so 64 bytes for SHA-256 and 128 for SHA-512, and
// the table of round constants sets the number of steps. Traits supplies only that table and the
// distances.
template <typename Traits, typename Word>
void compressPortable(Word* chain, const uint8_t* block, size_t count) {
    constexpr Distances kBy = Traits::kDistances;
    SecretArray<Word, 16> w;
    for (; count != 0; --count, block += 16 * sizeof(Word)) {
        loadBlock<std::endian::big>(w.data(), block);
        auto [a, b, c, d] = std::array{chain[0], chain[1], chain[2], chain[3]};
        auto [e, f, g, h] = std::array{chain[4], chain[5], chain[6], chain[7]};
#pragma GCC unroll 80
        for (size_t i = 0; i < Traits::kRounds.size(); ++i) {
            if (i >= 16) {
                // The slot still holds the word of 16 steps ago, which the standard's sum
                // includes, hence the addition in place. Step 16 adds sigma0 of slot 1, slot 9 and
                // sigma1 of slot 14 to slot 0.
                w[i % 16] += sigma(w[(i - 15) % 16], kBy.sigma0) + w[(i - 7) % 16] +
                             sigma(w[(i - 2) % 16], kBy.sigma1);
            }
            // The term in e, f and g takes the bit of f where e has a one, and that of g
            // elsewhere.
            const Word t1 =
                h + Traits::kRounds[i] + w[i % 16] + (g ^ (e & (f ^ g))) + sum(e, kBy.sum1);
            // The term in a, b and c is their majority: b changes only where it differs from both
            // others. For bits 1, 0, 1 it gives 0 ^ (1 & 1) = 1.
            const Word t2 = sum(a, kBy.sum0) + (b ^ ((a ^ b) & (b ^ c)));
            h = g;
            g = f;
            f = e;
            // Needs the old d, so it comes before d takes c, and after f has taken the old e.
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        // The chain has kept the block's starting state until here, because the steps worked on
        // copies.
        addToChain(chain, {a, b, c, d, e, f, g, h});
    }
}

struct Sha256 {
    using Word = uint32_t;
    static constexpr size_t kSize = 32;
    static constexpr auto kOrder = std::endian::big;
    static constexpr auto kInitial = kSha256Initial;
    static constexpr auto kRounds = kSha256Rounds;
    static constexpr Distances kDistances = {{2, 13, 22}, {6, 11, 25}, {7, 18, 3}, {17, 19, 10}};

    static void compress(Word* chain, const uint8_t* blocks, size_t count) {
#if defined(__x86_64__)
        if (cpu().sha) {
            sha256CompressX86(chain, blocks, count);
            return;
        }
#endif
        compressPortable<Sha256>(chain, blocks, count);
    }
};

struct Sha512 {
    using Word = uint64_t;
    static constexpr size_t kSize = 64;
    static constexpr auto kOrder = std::endian::big;
    static constexpr auto kInitial = kSha512Initial;
    static constexpr auto kRounds = kSha512Rounds;
    static constexpr Distances kDistances = {{28, 34, 39}, {14, 18, 41}, {1, 8, 7}, {19, 61, 6}};

    // Has no path through the SHA extension, which sha_x86.h offers for SHA-1 and SHA-256 alone.
    static void compress(Word* chain, const uint8_t* blocks, size_t count) {
        compressPortable<Sha512>(chain, blocks, count);
    }
};

// Inherits the compression unchanged and hides two members: the initial chain, and the size, which
// keeps 48 bytes, six of the eight words. The inherited compress names Sha512 as its traits, which
// does no harm because the steps read neither hidden member.
struct Sha384 : Sha512 {
    static constexpr size_t kSize = 48;
    static constexpr auto kInitial = kSha384Initial;
};

}  // namespace

constinit const DigestAlgorithm kSha256 = DigestFrame<Sha256>::algorithm();
constinit const DigestAlgorithm kSha384 = DigestFrame<Sha384>::algorithm();
constinit const DigestAlgorithm kSha512 = DigestFrame<Sha512>::algorithm();

}  // namespace cryptomodule
