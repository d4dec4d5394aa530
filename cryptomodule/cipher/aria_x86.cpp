// The rounds of ARIA on AES-NI, without table look-ups in memory.
//
// The last round of AES gives SB1 and that of its inverse SB3. SB2 is an affine map after SB1, and
// SB4 one before SB3. Those instructions also shift the rows, but byte i stays in row i mod 4,
// which is all that the choice of box depends on; the shuffles of the diffusion layer undo the
// shift.
#if defined(__x86_64__)

#include "cryptomodule/cipher/aria_boxes.h"
#include "cryptomodule/cipher/vector_cipher_x86.h"

namespace cryptomodule {
namespace {

using Shuffle = std::array<uint8_t, 16>;

// The seven bytes whose XOR is byte i of the diffusion layer's result.
constexpr uint8_t kDiffusion[16][7] = {
    {3, 4, 6, 8, 9, 13, 14},   {2, 5, 7, 8, 9, 12, 15},  {1, 4, 6, 10, 11, 12, 15},
    {0, 5, 7, 10, 11, 13, 14}, {0, 2, 5, 8, 11, 14, 15}, {1, 3, 4, 9, 10, 14, 15},
    {0, 2, 7, 9, 10, 12, 13},  {1, 3, 6, 8, 11, 12, 13}, {0, 1, 4, 7, 10, 13, 15},
    {0, 1, 5, 6, 11, 12, 14},  {2, 3, 5, 6, 8, 13, 15},  {2, 3, 4, 7, 9, 12, 14},
    {1, 2, 6, 7, 9, 11, 12},   {0, 3, 6, 7, 8, 10, 13},  {0, 3, 4, 5, 9, 11, 14},
    {1, 2, 4, 5, 8, 10, 15},
};

// An affine map of bytes as two tables, of the low and of the high four bits.
struct AffineMap {
    Shuffle low;
    Shuffle high;
};

consteval AffineMap composition(const SBox& first, const SBox& second) {
    AffineMap map{};
    for (size_t i = 0; i < 16; ++i) {
        map.low[i] = second[first[i]];
        map.high[i] = second[first[i << 4]] ^ second[first[0]];
    }
    return map;
}

constexpr AffineMap kAfterFirstBox = composition(kAriaBoxes[2], kAriaBoxes[1]);
constexpr AffineMap kBeforeThirdBox = composition(kAriaBoxes[3], kAriaBoxes[0]);

struct LayerShuffles {
    Shuffle takesBox[4];  // 0xFF for the bytes that take the box.
    Shuffle unshift;
    Shuffle diffusion[7];
};

template <AriaLayer Layer>
constexpr LayerShuffles kShuffles = [] {
    LayerShuffles shuffles{};
    for (unsigned i = 0; i < 16; ++i) {
        const unsigned box = (i + Layer) % 4;
        const unsigned distance = 4 * (i % 4);
        shuffles.takesBox[box][i] = 0xFF;
        shuffles.unshift[i] = (box < 2 ? i - distance : i + distance) % 16;
    }
    for (unsigned i = 0; i < 16; ++i) {
        for (unsigned term = 0; term < 7; ++term) {
            shuffles.diffusion[term][i] = shuffles.unshift[kDiffusion[i][term]];
        }
    }
    return shuffles;
}();

[[CRYPT_AES_TARGET]] __m128i shuffle(__m128i bytes, const Shuffle& order) {
    return _mm_shuffle_epi8(bytes, load128(&order));
}

[[CRYPT_AES_TARGET]] __m128i apply(const AffineMap& map, __m128i x) {
    const __m128i nibble = _mm_set1_epi8(0x0F);
    return _mm_shuffle_epi8(load128(&map.low), x & nibble) ^
           _mm_shuffle_epi8(load128(&map.high), _mm_srli_epi16(x, 4) & nibble);
}

// Leaves the rows shifted.
template <AriaLayer Layer>
[[CRYPT_AES_TARGET]] __m128i substitute(__m128i x) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i first = _mm_aesenclast_si128(x, zero);
    const __m128i second = apply(kAfterFirstBox, first);
    const __m128i third = _mm_aesdeclast_si128(x, zero);
    const __m128i fourth = _mm_aesdeclast_si128(apply(kBeforeThirdBox, x), zero);
    const auto& takes = kShuffles<Layer>.takesBox;
    return ((first & load128(&takes[0])) | (third & load128(&takes[2]))) ^
           ((second & load128(&takes[1])) | (fourth & load128(&takes[3])));
}

// Substitution, diffusion and the next round's key.
template <AriaLayer Layer, size_t N>
[[CRYPT_AES_TARGET]] void round(__m128i (&state)[N], const Words& nextKey) {
    const auto& terms = kShuffles<Layer>.diffusion;
#pragma GCC unroll 8
    for (__m128i& block : state) {
        block = substitute<Layer>(block);
    }
#pragma GCC unroll 8
    for (__m128i& x : state) {
        x = ((shuffle(x, terms[0]) ^ load128(&nextKey)) ^
             (shuffle(x, terms[1]) ^ shuffle(x, terms[2]))) ^
            ((shuffle(x, terms[3]) ^ shuffle(x, terms[4])) ^
             (shuffle(x, terms[5]) ^ shuffle(x, terms[6])));
    }
}

struct AriaRounds {
    static constexpr size_t kLanes = 4;

    template <size_t N>
    [[CRYPT_AES_TARGET]] static void encrypt(const RoundKeys& schedule, __m128i (&state)[N]) {
#pragma GCC unroll 8
        for (__m128i& block : state) {
            block ^= load128(&schedule.keys[0]);
        }
        round<kOddLayer>(state, schedule.keys[1]);
        for (size_t i = 2; i < schedule.rounds; i += 2) {
            round<kEvenLayer>(state, schedule.keys[i]);
            round<kOddLayer>(state, schedule.keys[i + 1]);
        }
#pragma GCC unroll 8
        for (__m128i& block : state) {
            block = shuffle(substitute<kEvenLayer>(block), kShuffles<kEvenLayer>.unshift) ^
                    load128(&schedule.keys[schedule.rounds]);
        }
    }

    template <size_t N>
    [[CRYPT_AES_TARGET]] static void decrypt(const RoundKeys& schedule, __m128i (&state)[N]) {
        encrypt(schedule, state);
    }
};

}  // namespace

BlockCipherPtr makeAriaX86(const RoundKeys& forward, const RoundKeys& backward) {
    return std::make_unique<VectorCipher<AriaRounds>>(forward, backward);
}

}  // namespace cryptomodule

#endif
