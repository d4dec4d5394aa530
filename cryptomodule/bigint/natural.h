// A non-negative integer of any size, held in memory that is wiped on release.
//
// Its width, the number of limbs held, is public and may include zero limbs at the top. The
// members run in constant time for a given width. The free operators do not, and drop zero limbs
// from their results; secrets are computed on through `Modulus`.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "cryptomodule/bigint/limbs.h"
#include "cryptomodule/core/bytes.h"

namespace cryptomodule {

class Natural {
public:
    Natural() = default;
    Natural(Limb value) : limbs_(1, value) {}  // NOLINT(google-explicit-constructor)

    static Natural zeros(size_t width);
    static Natural powerOfTwo(size_t exponent);
    static Natural fromBytes(ByteView bigEndian);

    // For constants of the module: the digits are not checked.
    static Natural fromHex(std::string_view digits);

    // Big-endian, padded with zeros on the left or cut to the low bytes.
    void toBytes(MutableByteView out) const;
    SecretBytes toBytes(size_t size) const;

    size_t width() const { return limbs_.size(); }
    Limb* data() { return limbs_.data(); }
    const Limb* data() const { return limbs_.data(); }
    Limb limb(size_t index) const { return index < width() ? limbs_[index] : 0; }

    // The `count` (1 to 64) bits from bit `first` upwards.
    Limb bits(size_t first, size_t count) const;
    bool bit(size_t index) const { return bits(index, 1) != 0; }
    void setBit(size_t index);

    // XORs `bits` in from bit `first` upwards, as far as the width goes.
    void xorBits(size_t first, Limb bits);

    Natural lowBits(size_t count) const;
    Natural resized(size_t width) const;

    // These two reveal their result, and nothing else about the value.
    size_t bitLength() const;
    size_t byteLength() const { return (bitLength() + 7) / 8; }

    Mask zeroMask() const { return maskIfAllZero(data(), width()); }
    Mask equalMask(const Natural& other) const;
    Mask lessMask(const Natural& other) const;

    // Variable time: drops the zero limbs at the top.
    void trim();

private:
    SecretVector<Limb> limbs_;
};

// Whether 0 < value < limit; reveals only that.
bool isInRange(const Natural& value, const Natural& limit);

struct Division {
    Natural quotient;
    Natural remainder;
};

// A zero divisor and a negative difference throw the invalid-parameter error.
Division divide(const Natural& dividend, const Natural& divisor);
Limb remainderByLimb(const Natural& dividend, Limb divisor);

bool operator==(const Natural& a, const Natural& b);
std::strong_ordering operator<=>(const Natural& a, const Natural& b);
Natural operator+(const Natural& a, const Natural& b);
Natural operator-(const Natural& a, const Natural& b);
Natural operator*(const Natural& a, const Natural& b);
Natural operator/(const Natural& a, const Natural& b);
Natural operator%(const Natural& a, const Natural& b);
Natural operator<<(const Natural& value, size_t count);
Natural operator>>(const Natural& value, size_t count);

}  // namespace cryptomodule
