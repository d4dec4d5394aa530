// Builds, at compile time, the S-boxes that are an affine map of a power in GF(2^8).
#pragma once

#include <array>
#include <cstdint>

namespace cryptomodule {

using SBox = std::array<uint8_t, 256>;

inline constexpr unsigned kRijndaelModulus = 0x11B;

constexpr uint8_t gfMultiply(unsigned a, unsigned b, unsigned modulus) {
    unsigned product = 0;
    for (; b != 0; b >>= 1) {
        product ^= (b & 1) * a;
        a = (a << 1) ^ ((a >> 7) * modulus);
    }
    return static_cast<uint8_t>(product);
}

constexpr uint8_t gfPower(uint8_t base, unsigned exponent, unsigned modulus) {
    uint8_t power = 1;
    for (; exponent != 0; exponent >>= 1) {
        if ((exponent & 1) != 0) {
            power = gfMultiply(power, base, modulus);
        }
        base = gfMultiply(base, base, modulus);
    }
    return power;
}

// S(x) is `constant` XOR the columns that the bits of x^exponent pick, bit 0 first.
consteval SBox makeSBox(unsigned modulus, unsigned exponent, uint8_t constant,
                        const std::array<uint8_t, 8>& columns) {
    SBox box{};
    for (unsigned x = 0; x < box.size(); ++x) {
        const uint8_t power = gfPower(static_cast<uint8_t>(x), exponent, modulus);
        box[x] = constant;
        for (unsigned bit = 0; bit < 8; ++bit) {
            box[x] ^= ((power >> bit) & 1) != 0 ? columns[bit] : 0;
        }
    }
    return box;
}

consteval SBox inverseOf(const SBox& box) {
    SBox inverse{};
    for (unsigned x = 0; x < box.size(); ++x) {
        inverse[box[x]] = static_cast<uint8_t>(x);
    }
    return inverse;
}

inline constexpr SBox kRijndaelBox =
    makeSBox(kRijndaelModulus, 254, 0x63, {0x1F, 0x3E, 0x7C, 0xF8, 0xF1, 0xE3, 0xC7, 0x8F});
inline constexpr SBox kInverseRijndaelBox = inverseOf(kRijndaelBox);

}  // namespace cryptomodule
