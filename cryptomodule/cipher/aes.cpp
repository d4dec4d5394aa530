// AES (FIPS 197): the key schedule, and the portable rounds.
#include "cryptomodule/cipher/round_keys.h"
#include "cryptomodule/cipher/sbox.h"
#include "cryptomodule/core/cpu.h"

namespace cryptomodule {
namespace {

// Each of the four bytes times x.
constexpr uint32_t doubled(uint32_t column) {
    // Top bits are masked off before the shift so that they do not spill into the next byte; each
    // byte that lost one gets the modulus's low byte XORed in.
    return ((column & 0x7F7F7F7F) << 1) ^
           (((column >> 7) & 0x01010101) * (kRijndaelModulus & 0xFF));
}

// Rotating right by 8 brings byte i + 1 to place i. Byte i becomes 2a[i] ^ 3a[i+1] ^ a[i+2] ^
// a[i+3], the 3 made of a doubled and a plain term.
constexpr uint32_t mixColumn(uint32_t column) {
    const uint32_t pairs = column ^ std::rotr(column, 8);
    return doubled(pairs) ^ std::rotr(column, 8) ^ std::rotr(pairs, 16);
}

// Adds 4 * (a[i] ^ a[i+2]) to each byte first, after which the forward mix yields the inverse
// coefficients 14, 11, 13 and 9.
constexpr uint32_t unmixColumn(uint32_t column) {
    return mixColumn(column ^ doubled(doubled(column ^ std::rotr(column, 16))));
}

Words mixColumns(const Words& s) {
    return {mixColumn(s[0]), mixColumn(s[1]), mixColumn(s[2]), mixColumn(s[3])};
}

Words unmixColumns(const Words& s) {
    return {unmixColumn(s[0]), unmixColumn(s[1]), unmixColumn(s[2]), unmixColumn(s[3])};
}

// A column of the substituted rows 0 to 3 of four columns.
uint32_t substitute(const SBox& box, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return uint32_t{box[byteOf(a, 0)]} | uint32_t{box[byteOf(b, 1)]} << 8 |
           uint32_t{box[byteOf(c, 2)]} << 16 | uint32_t{box[byteOf(d, 3)]} << 24;
}

uint32_t substituteWord(uint32_t word) {
    return substitute(kRijndaelBox, word, word, word, word);
}

// SubBytes with ShiftRows, which moves row r by r * Shift columns.
template <const SBox& Box, size_t Shift>
Words substituteAndShift(const Words& s) {
    // Row r of column i comes from column i + r * Shift. The inverse box goes with a shift of 3,
    // which is -1 modulo 4 and undoes the shift of 1.
    const auto column = [&](size_t i) {
        return substitute(Box, s[i], s[(i + Shift) % 4], s[(i + 2 * Shift) % 4],
                          s[(i + 3 * Shift) % 4]);
    };
    return {column(0), column(1), column(2), column(3)};
}

template <auto Substitute, auto Mix>
[[gnu::flatten]] Words transform(const RoundKeys& schedule, Words state) {
    state = state ^ schedule.keys[0];
    for (size_t i = 1; i < schedule.rounds; ++i) {
        state = Mix(Substitute(state)) ^ schedule.keys[i];
    }
    // The last round has no column mixing.
    return Substitute(state) ^ schedule.keys[schedule.rounds];
}

using PortableAes = WordCipher<transform<substituteAndShift<kRijndaelBox, 1>, mixColumns>,
                               transform<substituteAndShift<kInverseRijndaelBox, 3>, unmixColumns>>;

RoundKeys expand(ByteView key) {
    const size_t keyWords = key.size() / 4;
    // Keys of 4, 6 and 8 words give 10, 12 and 14 rounds. The size is not checked here.
    RoundKeys schedule{.rounds = keyWords + 6};
    const auto word = [&](size_t i) -> uint32_t& { return schedule.keys[i / 4][i % 4]; };
    for (size_t i = 0; i < keyWords; ++i) {
        word(i) = loadLittle<uint32_t>(&key[4 * i]);
    }
    uint32_t roundConstant = 1;
    // `column` is i modulo `keyWords`, counted along instead of divided.
    for (size_t i = keyWords, column = 0; i < 4 * (schedule.rounds + 1); ++i) {
        uint32_t previous = word(i - 1);
        if (column == 0) {
            // Words are loaded little-endian, so this rotation moves the first byte to the end,
            // and the round constant meets the first byte.
            previous = substituteWord(std::rotr(previous, 8)) ^ roundConstant;
            roundConstant = doubled(roundConstant);
        } else if (keyWords == 8 && column == 4) {
            previous = substituteWord(previous);
        }
        word(i) = word(i - keyWords) ^ previous;
        column = column + 1 == keyWords ? 0 : column + 1;
    }
    return schedule;
}

}  // namespace

BlockCipherPtr makeAes(ByteView key) {
    const RoundKeys forward = expand(key);
    // Unmixing the round keys lets decryption run through `transform` in the same order of steps
    // as encryption.
    const RoundKeys backward = forward.inverted(unmixColumns);
#if defined(__x86_64__)
    if (cpu().aes) {
        return makeAesX86(forward, backward);
    }
#endif
    return std::make_unique<PortableAes>(forward, backward);
}

}  // namespace cryptomodule
