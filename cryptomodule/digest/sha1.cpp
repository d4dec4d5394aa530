// SHA-1 (FIPS 180-4).
#include "cryptomodule/digest/sha1.h"

#include "cryptomodule/core/cpu.h"
#include "cryptomodule/digest/frame.h"
#include "cryptomodule/digest/sha_x86.h"

namespace cryptomodule {
namespace {

constexpr uint32_t kRoundConstants[] = {0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xCA62C1D6};

// Rounds 1 and 3 share the parity in the default case. Round 0 takes c where b has a one and d
// elsewhere; round 2 takes the majority of the three bits.
constexpr uint32_t mix(unsigned round, uint32_t b, uint32_t c, uint32_t d) {
    switch (round) {
        case 0:
            return d ^ (b & (c ^ d));
        case 2:
            return (b & c) | (d & (b | c));
        default:
            return b ^ c ^ d;
    }
}

void compressPortable(uint32_t* chain, const uint8_t* block, size_t count) {
    SecretArray<uint32_t, 16> w;
    for (; count != 0; --count, block += 64) {
        loadBlock<std::endian::big>(w.data(), block);
        auto [a, b, c, d, e] = Sha1Chain{chain[0], chain[1], chain[2], chain[3], chain[4]};
#pragma GCC unroll 80
        for (unsigned i = 0; i < 80; ++i) {
            // The 80 schedule words live in a ring of 16. Before it is overwritten, this slot
            // still holds the word of 16 steps ago: step 16 combines slots 13, 8, 2 and 0 and
            // stores the result in slot 0.
            uint32_t& word = w[i % 16];
            if (i >= 16) {
                word = std::rotl(w[(i - 3) % 16] ^ w[(i - 8) % 16] ^ w[(i - 14) % 16] ^ word, 1);
            }
            const uint32_t sum = e + word + kRoundConstants[i / 20] + mix(i / 20, b, c, d);
            e = d;
            d = c;
            c = std::rotl(b, 30);
            b = a;
            // b has already taken the old a, which is still in a for this rotation.
            a = std::rotl(a, 5) + sum;
        }
        addToChain(chain, {a, b, c, d, e});
    }
}

struct Sha1 {
    using Word = uint32_t;
    static constexpr size_t kSize = 20;
    static constexpr auto kOrder = std::endian::big;
    static constexpr auto kInitial = kSha1Initial;

    // The processor is asked on each call, and both ways advance the chain in place.
    static void compress(Word* chain, const uint8_t* blocks, size_t count) {
#if defined(__x86_64__)
        if (cpu().sha) {
            sha1CompressX86(chain, blocks, count);
            return;
        }
#endif
        compressPortable(chain, blocks, count);
    }
};

}  // namespace

constinit const DigestAlgorithm kSha1 = DigestFrame<Sha1>::algorithm();

// Neither a padding bit nor a length is added, so this is not the SHA-1 digest of c, even from the
// standard chain.
DigestValue fips186G(const Sha1Chain& t, ByteView c) {
    SecretArray<uint8_t, 64> block;
    // Bytes of c past the 64th are ignored. Those behind a shorter c are not written here, so the
    // zeros there are the array's initial contents.
    std::copy_n(c.data(), std::min(c.size(), block.size()), block.data());
    SecretArray<uint32_t, 5> chain;
    // compress works in place, hence the copy of t.
    std::ranges::copy(t, chain.data());
    Sha1::compress(chain.data(), block.data(), 1);

    DigestValue value(Sha1::kSize);
    for (size_t i = 0; i < chain.size(); ++i) {
        storeBig(value.data() + 4 * i, chain[i]);
    }
    return value;
}

}  // namespace cryptomodule
