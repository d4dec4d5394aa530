// DES and triple DES (FIPS 46-3). The tables number bits from 1, the most significant.
#include <utility>

#include "cryptomodule/cipher/short_block_cipher.h"

namespace cryptomodule {
namespace {

constexpr size_t kRounds = 16;

// No multiple of 8 appears, so the lowest bit of each key byte has no effect. The first 28 entries
// form one half of the key state, the other 28 the second.
constexpr uint8_t kPermutedChoice1[] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                                        10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                                        63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                                        14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
constexpr uint8_t kPermutedChoice2[] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
// These add up to 28, a full turn of each half.
constexpr uint8_t kKeyShifts[kRounds] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
constexpr uint8_t kPermutation[] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                                    2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

// S1 to S8: four rows each, one hexadecimal digit for each column.
constexpr uint64_t kBoxes[8][4] = {
    {0xE4D12FB83A6C5907, 0x0F74E2D1A6CB9538, 0x41E8D62BFC973A50, 0xFC8249175B3EA06D},
    {0xF18E6B34972DC05A, 0x3D47F28EC01A69B5, 0x0E7BA4D158C6932F, 0xD8A13F42B67C05E9},
    {0xA09E63F51DC7B428, 0xD709346A285ECBF1, 0xD6498F30B12C5AE7, 0x1AD069874FE3B52C},
    {0x7DE3069A1285BC4F, 0xD8B56F03472C1AE9, 0xA690CB7DF13E5284, 0x3F06A1D8945BC72E},
    {0x2C417AB6853FD0E9, 0xEB2C47D150FA3986, 0x421BAD78F9C5630E, 0xB8C71E2D6F09A453},
    {0xC1AF92680D34E75B, 0xAF427C9561DE0B38, 0x9EF528C3704A1DB6, 0x432C95FABE17608D},
    {0x4B2EF08D3C975A61, 0xD0B7491AE35C2F86, 0x14BDC37EAF680592, 0x6BD814A7950FE23C},
    {0xD2846FB1A93E50C7, 0x1FD8A374C56B0E92, 0x7B419CE206ADF358, 0x21E74A8DFC90356B},
};

constexpr uint64_t permute(uint64_t bits, unsigned width, ByteView positions) {
    uint64_t result = 0;
    for (const uint8_t position : positions) {
        // Position 1 is the top one of the `width` low bits: with a width of 64 it is shifted down
        // by 63.
        result = result << 1 | ((bits >> (width - position)) & 1);
    }
    return result;
}

// Each S-box followed by the permutation P.
constexpr auto kPermutedBoxes = [] {
    std::array<std::array<uint32_t, 64>, 8> tables{};
    for (unsigned box = 0; box < 8; ++box) {
        for (unsigned x = 0; x < 64; ++x) {
            // The outer two of the six bits choose the row and the inner four the column. In the
            // first box, x = 53 (110101) gives row 3 and column 10, whose digit is 3.
            const unsigned row = ((x >> 4) & 2) | (x & 1);
            const unsigned column = (x >> 1) & 0xF;
            const uint64_t digit = (kBoxes[box][row] >> (60 - 4 * column)) & 0xF;
            // The digit goes to its box's own place before the permutation, so that the eight
            // look-ups of a round can simply be XORed.
            tables[box][x] =
                static_cast<uint32_t>(permute(digit << (28 - 4 * box), 32, kPermutation));
        }
    }
    return tables;
}();

// Exchanges the bits under `mask` with those `distance` above them.
struct Exchange {
    uint64_t mask;
    unsigned distance;

    constexpr uint64_t operator()(uint64_t block) const {
        // A set bit marks a pair that differs, and flipping both of its bits swaps them. Doing the
        // same step twice restores the block, so the final permutation needs no table of its own.
        const uint64_t difference = ((block >> distance) ^ block) & mask;
        return block ^ difference ^ (difference << distance);
    }
};

// The initial permutation; in reverse order, the final one.
constexpr Exchange kInitialSteps[] = {
    {0x0F0F0F0F, 36}, {0x0000FFFF, 48}, {0xCCCCCCCC, 30}, {0xFF00FF00, 24}, {0x55555555, 33}};

uint64_t initialPermutation(uint64_t block) {
#pragma GCC unroll 5
    for (const Exchange& step : kInitialSteps) {
        block = step(block);
    }
    return block;
}

uint64_t finalPermutation(uint64_t block) {
#pragma GCC unroll 5
    for (size_t i = std::size(kInitialSteps); i != 0; --i) {
        block = kInitialSteps[i - 1](block);
    }
    return block;
}

// The sixteen rounds under one key, without the outer permutations.
class Rounds {
public:
    explicit Rounds(const uint8_t* key) {
        constexpr uint64_t kHalf = 0x0FFFFFFF;
        const auto rotate = [](uint64_t half, unsigned by) {
            // The mask drops the bits that the left shift pushes above bit 27.
            return (half << by | half >> (28 - by)) & kHalf;
        };
        uint64_t halves = permute(loadBig<uint64_t>(key), 64, kPermutedChoice1);
        for (size_t i = 0; i < kRounds; ++i) {
            halves =
                rotate(halves >> 28, kKeyShifts[i]) << 28 | rotate(halves & kHalf, kKeyShifts[i]);
            const uint64_t roundKey = permute(halves, 56, kPermutedChoice2);
            for (size_t box = 0; box < 8; ++box) {
                // Six bits for each box, the first box's from the top of the 48.
                keys_[i][box] = (roundKey >> (42 - 6 * box)) & 0x3F;
            }
        }
    }

    uint64_t forward(uint64_t block) const { return run(block, 0); }
    uint64_t backward(uint64_t block) const { return run(block, kRounds - 1); }

private:
    using RoundKey = std::array<uint8_t, 8>;

    static uint32_t f(uint32_t half, const RoundKey& key) {
        uint32_t result = 0;
#pragma GCC unroll 8
        for (int box = 0; box < 8; ++box) {
            // The rotation takes the place of the expansion table: for the first box, 5 brings the
            // half's lowest bit and its top five into the low six bits. For the last box the
            // distance is 33, which std::rotl takes as 1.
            result ^= kPermutedBoxes[box][(std::rotl(half, 5 + 4 * box) ^ key[box]) & 0x3F];
        }
        return result;
    }

    uint64_t run(uint64_t block, size_t firstKey) const {
        auto left = static_cast<uint32_t>(block >> 32);
        auto right = static_cast<uint32_t>(block);
        for (size_t i = 0; i < kRounds; ++i) {
            // With a `firstKey` of 15, i ^ 15 is 15 - i, so the keys run backwards.
            left = std::exchange(right, left ^ f(right, keys_[i ^ firstKey]));
        }
        // The halves leave crossed over, which undoes the last exchange; that is why the same loop
        // with reversed keys is the inverse.
        return uint64_t{right} << 32 | left;
    }

    SecretArray<RoundKey, kRounds> keys_;
};

class Des {
public:
    explicit Des(ByteView key) : rounds_(key.data()) {}

    uint64_t encrypt(uint64_t block) const {
        return finalPermutation(rounds_.forward(initialPermutation(block)));
    }

    uint64_t decrypt(uint64_t block) const {
        return finalPermutation(rounds_.backward(initialPermutation(block)));
    }

private:
    Rounds rounds_;
};

class TripleDes {
public:
    // The remainders reuse keys when fewer are given. With 16 bytes the third is the first again;
    // with 8 all three are equal, and the first two stages cancel, leaving plain DES.
    explicit TripleDes(ByteView key)
        : first_(key.data()), second_(&key[8 % key.size()]), third_(&key[16 % key.size()]) {}

    uint64_t encrypt(uint64_t block) const {
        // The middle stage runs backward. No outer permutations stand between the stages, since a
        // final one followed by an initial one would cancel.
        block = first_.forward(initialPermutation(block));
        return finalPermutation(third_.forward(second_.backward(block)));
    }

    uint64_t decrypt(uint64_t block) const {
        block = third_.backward(initialPermutation(block));
        return finalPermutation(first_.backward(second_.forward(block)));
    }

private:
    Rounds first_;
    Rounds second_;
    Rounds third_;
};

}  // namespace

BlockCipherPtr makeDes(ByteView key) {
    return std::make_unique<ShortBlockCipher<Des>>(key);
}

BlockCipherPtr makeTripleDes(ByteView key) {
    return std::make_unique<ShortBlockCipher<TripleDes>>(key);
}

}  // namespace cryptomodule
