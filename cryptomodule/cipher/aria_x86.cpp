// The rounds of ARIA on AES-NI, without table look-ups in memory.
//
// The last round of AES gives SB1 and that of its inverse SB3. SB2 is an affine map after SB1, and
// SB4 one before SB3. The whole state goes through all four boxes; the shuffles of the diffusion
// layer then pick the right results, from where those instructions' row shifts have put them.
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

// For each box, shuffles that fetch its results and give zero elsewhere.
struct LayerShuffles {
    Shuffle inPlace[4];
    Shuffle diffused[4][2];  // Of the seven bytes in a sum, at most two come from one box.
};

template <AriaLayer Layer>
constexpr LayerShuffles kShuffles = [] {
    constexpr uint8_t kZero = 0x80;
    const auto boxOf = [](unsigned i) { return (i + Layer) % 4; };
    const auto shifted = [&](unsigned i) {
        const unsigned distance = 4 * (i % 4);
        return static_cast<uint8_t>((boxOf(i) < 2 ? i - distance : i + distance) % 16);
    };
    LayerShuffles shuffles{};
    for (unsigned i = 0; i < 16; ++i) {
        for (unsigned box = 0; box < 4; ++box) {
            shuffles.inPlace[box][i] = box == boxOf(i) ? shifted(i) : kZero;
            shuffles.diffused[box][0][i] = shuffles.diffused[box][1][i] = kZero;
        }
        unsigned taken[4] = {};
        for (const uint8_t source : kDiffusion[i]) {
            shuffles.diffused[boxOf(source)][taken[boxOf(source)]++][i] = shifted(source);
        }
    }
    return shuffles;
}();

// An XOR that the compiler may not regroup: it would turn a shallow tree into one long chain.
__m128i add(__m128i a, __m128i b) {
    __m128i sum = a ^ b;
    asm("" : "+x"(sum));
    return sum;
}

[[CRYPT_AES_TARGET]] __m128i shuffle(__m128i bytes, const Shuffle& order) {
    return _mm_shuffle_epi8(bytes, load128(&order));
}

// Right in the odd bytes only, which are those that take SB2 or SB4.
[[CRYPT_AES_TARGET]] __m128i apply(const AffineMap& map, __m128i x) {
    return _mm_shuffle_epi8(load128(&map.low), x & _mm_set1_epi8(0x0F)) ^
           _mm_shuffle_epi8(load128(&map.high), _mm_srli_epi16(x, 4));
}

struct Substituted {
    __m128i byBox[4];
};

[[CRYPT_AES_TARGET]] Substituted substitute(__m128i x) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i first = _mm_aesenclast_si128(x, zero);
    return {{first, apply(kAfterFirstBox, first), _mm_aesdeclast_si128(x, zero),
             _mm_aesdeclast_si128(apply(kBeforeThirdBox, x), zero)}};
}

template <AriaLayer Layer, size_t Box>
[[CRYPT_AES_TARGET]] __m128i diffusedShare(const Substituted& s) {
    const auto& orders = kShuffles<Layer>.diffused[Box];
    return add(shuffle(s.byBox[Box], orders[0]), shuffle(s.byBox[Box], orders[1]));
}

// Substitution, diffusion and the next round's key. What is ready first is summed first.
template <AriaLayer Layer, size_t N>
[[CRYPT_AES_TARGET]] void round(__m128i (&state)[N], const Words& nextKey) {
#pragma GCC unroll 8
    for (__m128i& block : state) {
        const Substituted s = substitute(block);
        const __m128i early =
            add(add(diffusedShare<Layer, 0>(s), load128(&nextKey)), diffusedShare<Layer, 2>(s));
        block = add(add(early, diffusedShare<Layer, 1>(s)), diffusedShare<Layer, 3>(s));
    }
}

[[CRYPT_AES_TARGET]] __m128i lastRound(__m128i block, const Words& lastKey) {
    const Substituted s = substitute(block);
    const auto& orders = kShuffles<kEvenLayer>.inPlace;
    const __m128i early =
        load128(&lastKey) ^ shuffle(s.byBox[0], orders[0]) ^ shuffle(s.byBox[2], orders[2]);
    return add(early, add(shuffle(s.byBox[1], orders[1]), shuffle(s.byBox[3], orders[3])));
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
            block = lastRound(block, schedule.keys[schedule.rounds]);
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
