// MD5 (RFC 1321).
#include "cryptomodule/digest/frame.h"

namespace cryptomodule {
namespace {

// Step i reads message word (firstWord + wordStride * i) % 16, with i counted over all 64 steps.
// Each round starts at a multiple of 16, which vanishes modulo 16, so firstWord is the word of the
// round's first step. Step 17, in round 1, reads (1 + 5 * 17) % 16 = 6.
struct Round {
    unsigned firstWord;
    unsigned wordStride;
    int rotations[4];
};

// The strides must stay odd: only then do the 16 steps of a round read each of the 16 words once.
constexpr Round kRounds[] = {
    {0, 1, {7, 12, 17, 22}},
    {1, 5, {5, 9, 14, 20}},
    {5, 3, {4, 11, 16, 23}},
    {0, 7, {6, 10, 15, 21}},
};

constexpr uint32_t kSines[64] = {
    0xD76AA478, 0xE8C7B756, 0x242070DB, 0xC1BDCEEE, 0xF57C0FAF, 0x4787C62A, 0xA8304613, 0xFD469501,
    0x698098D8, 0x8B44F7AF, 0xFFFF5BB1, 0x895CD7BE, 0x6B901122, 0xFD987193, 0xA679438E, 0x49B40821,
    0xF61E2562, 0xC040B340, 0x265E5A51, 0xE9B6C7AA, 0xD62F105D, 0x02441453, 0xD8A1E681, 0xE7D3FBC8,
    0x21E1CDE6, 0xC33707D6, 0xF4D50D87, 0x455A14ED, 0xA9E3E905, 0xFCEFA3F8, 0x676F02D9, 0x8D2A4C8A,
    0xFFFA3942, 0x8771F681, 0x6D9D6122, 0xFDE5380C, 0xA4BEEA44, 0x4BDECFA9, 0xF6BB4B60, 0xBEBFBC70,
    0x289B7EC6, 0xEAA127FA, 0xD4EF3085, 0x04881D05, 0xD9D4D039, 0xE6DB99E5, 0x1FA27CF8, 0xC4AC5665,
    0xF4292244, 0x432AFF97, 0xAB9423A7, 0xFC93A039, 0x655B59C3, 0x8F0CCC92, 0xFFEFF47D, 0x85845DD1,
    0x6FA87E4F, 0xFE2CE6E0, 0xA3014314, 0x4E0811A1, 0xF7537E82, 0xBD3AF235, 0x2AD7D2BB, 0xEB86D391};

constexpr uint32_t mix(unsigned round, uint32_t b, uint32_t c, uint32_t d) {
    switch (round) {
        case 0:
            return d ^ (b & (c ^ d));
        case 1:
            // The two terms never share a set bit, so this addition carries nothing and equals an
            // OR.
            return (b & d) + (c & ~d);
        case 2:
            return b ^ c ^ d;
        default:
            return c ^ (b | ~d);
    }
}

struct Md5 {
    using Word = uint32_t;
    static constexpr size_t kSize = 16;
    static constexpr auto kOrder = std::endian::little;
    static constexpr std::array<Word, 4> kInitial = {0x67452301, 0xEFCDAB89, 0x98BADCFE,
                                                     0x10325476};

    // Advances the chain over `count` consecutive blocks of 64 bytes; a count of zero leaves it as
    // it was.
    static void compress(Word* chain, const uint8_t* block, size_t count) {
        SecretArray<Word, 16> words;
        for (; count != 0; --count, block += 64) {
            loadBlock<kOrder>(words.data(), block);
            auto [a, b, c, d] = std::array{chain[0], chain[1], chain[2], chain[3]};
#pragma GCC unroll 64
            for (unsigned i = 0; i < 64; ++i) {
                const Round& round = kRounds[i / 16];
                const Word word = words[(round.firstWord + round.wordStride * i) % 16];
                // Has to be taken before the four variables move on, since the next line
                // overwrites a.
                const Word sum = a + word + kSines[i] + mix(i / 16, b, c, d);
                a = d;
                d = c;
                c = b;
                // By now c holds the old b, so adding in place gives the old b plus the rotated
                // sum.
                b += std::rotl(sum, round.rotations[i % 4]);
            }
            addToChain(chain, {a, b, c, d});
        }
    }
};

}  // namespace

// constinit has the table filled in at compile time, so code that runs during static
// initialization can already use it.
constinit const DigestAlgorithm kMd5 = DigestFrame<Md5>::algorithm();

}  // namespace cryptomodule
