/*
 * Runs the compressions of SHA-1 and SHA-256 on the x86 SHA instructions, and is empty on other
 * processors. Each function brings the chain into the word order the instructions expect, keeps it
 * in registers across all blocks and restores the memory order at the end. The message schedule is
 * a ring of four registers with four words each. The state at the start of a block is added to the
 * state at its end, which makes the chain for the next.
 */
#include "cryptomodule/digest/sha_x86.h"

#if defined(__x86_64__)

#include "cryptomodule/core/vector_x86.h"
#include "cryptomodule/digest/sha2_constants.h"

namespace cryptomodule {
namespace {

// The last argument picks the source of the lowest word. Words 0 1 2 3 become 3 2 1 0 here, 1 0 3
// 2 with kSwapWordPairs and 2 3 0 1 with kSwapHalves. Each undoes itself, so one constant serves
// for loading and storing.
constexpr int kReverseWords = _MM_SHUFFLE(0, 1, 2, 3);
constexpr int kSwapWordPairs = _MM_SHUFFLE(2, 3, 0, 1);
constexpr int kSwapHalves = _MM_SHUFFLE(1, 0, 3, 2);

// Twenty steps of SHA-1, four at a time. `before` is the state four steps ago, which yields E.
template <int Round>
[[gnu::target("sha,sse4.1"), gnu::always_inline]] inline void sha1Round(__m128i& abcd,
                                                                        __m128i& before, __m128i e,
                                                                        __m128i (&w)[4]) {
#pragma GCC unroll 5
    // i counts groups of four steps over the whole block: Round 1 covers groups 5 to 9, which are
    // steps 20 to 39.
    for (unsigned i = 5 * Round; i < 5 * Round + 5; ++i) {
        __m128i& words = w[i % 4];
        if (i >= 4) {
            // Slots i + 1, i + 2 and i + 3 modulo 4 hold the groups three, two and one back, and
            // `words` itself the one four back. The second instruction needs the finished first
            // line and the newest group.
            words = _mm_sha1msg1_epu32(words, w[(i + 1) % 4]) ^ w[(i + 2) % 4];
            words = _mm_sha1msg2_epu32(words, w[(i + 3) % 4]);
        }
        // E is the A of four steps ago, rotated by 30, which sha1nexte takes from `before`. Only
        // group 0 has no such state and adds the chain's own E.
        const __m128i input = i == 0 ? _mm_add_epi32(e, words) : _mm_sha1nexte_epu32(before, words);
        before = abcd;
        // Round selects the mixing function and constant. The instruction takes it as an
        // immediate, hence the template parameter.
        abcd = _mm_sha1rnds4_epu32(abcd, input, Round);
    }
}

}  // namespace

[[gnu::target("sha,sse4.1")]] void sha1CompressX86(uint32_t* chain, const uint8_t* block,
                                                   size_t count) {
    // Reverses all 16 bytes, which makes the words big-endian and also puts the first one highest,
    // next to A in the top word of the state.
    const __m128i reverseBytes = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    __m128i abcd = _mm_shuffle_epi32(load128(chain), kReverseWords);
    __m128i e = _mm_set_epi32(static_cast<int>(chain[4]), 0, 0, 0);
    for (; count != 0; --count, block += 64) {
        __m128i w[4];
#pragma GCC unroll 4
        for (size_t i = 0; i < 4; ++i) {
            w[i] = _mm_shuffle_epi8(load128(block + 16 * i), reverseBytes);
        }
        const __m128i start = abcd;
        // Group 0 does not read this value and replaces it before group 1 does.
        __m128i before = abcd;
        sha1Round<0>(abcd, before, e, w);
        sha1Round<1>(abcd, before, e, w);
        sha1Round<2>(abcd, before, e, w);
        sha1Round<3>(abcd, before, e, w);
        // Makes the final E from the A of four steps before the end and adds the block's starting
        // E in one go.
        e = _mm_sha1nexte_epu32(before, e);
        abcd = _mm_add_epi32(abcd, start);
    }
    store128(chain, _mm_shuffle_epi32(abcd, kReverseWords));
    chain[4] = static_cast<uint32_t>(_mm_extract_epi32(e, 3));
}

[[gnu::target("sha,sse4.1")]] void sha256CompressX86(uint32_t* chain, const uint8_t* block,
                                                     size_t count) {
    // Unlike SHA-1's mask, this one reverses the bytes within each word and leaves the order of
    // the words alone.
    const __m128i swapBytes = _mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3);
    // Registers are named from their highest word down.
    const __m128i cdab = _mm_shuffle_epi32(load128(chain), kSwapWordPairs);
    const __m128i ghef = _mm_shuffle_epi32(load128(chain + 4), kSwapWordPairs);
    __m128i abef = _mm_unpacklo_epi64(ghef, cdab);
    __m128i cdgh = _mm_unpackhi_epi64(ghef, cdab);
    for (; count != 0; --count, block += 64) {
        const __m128i startAbef = abef;
        const __m128i startCdgh = cdgh;
        __m128i w[4] = {};
#pragma GCC unroll 16
        for (size_t i = 0; i < 16; ++i) {
            __m128i& words = w[i % 4];
            if (i < 4) {
                words = _mm_shuffle_epi8(load128(block + 16 * i), swapBytes);
            } else {
                words = _mm_sha256msg1_epu32(words, w[(i + 1) % 4]);
                // Picks the words seven places back: for words 16 to 19 these are 9 to 12, three
                // from one register and one from the next.
                words = _mm_add_epi32(words, _mm_alignr_epi8(w[(i + 3) % 4], w[(i + 2) % 4], 4));
                words = _mm_sha256msg2_epu32(words, w[(i + 3) % 4]);
            }
            const __m128i input = _mm_add_epi32(words, load128(&kSha256Rounds[4 * i]));
            // Two steps yield a new ABEF, while the old ABEF becomes the new CDGH. The variables
            // thus trade roles here and trade back on the next line, which takes the upper two
            // words of the input.
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, input);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(input, kSwapHalves));
        }
        abef = _mm_add_epi32(abef, startAbef);
        cdgh = _mm_add_epi32(cdgh, startCdgh);
    }
    store128(chain, _mm_shuffle_epi32(_mm_unpackhi_epi64(abef, cdgh), kSwapWordPairs));
    store128(chain + 4, _mm_shuffle_epi32(_mm_unpacklo_epi64(abef, cdgh), kSwapWordPairs));
}

}  // namespace cryptomodule

#endif
