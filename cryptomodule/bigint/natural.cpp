/*
 * Does the limb arithmetic on integers stored lowest limb first. Reads beyond the top through
 * `limb()` give zero, so operands of unequal width need no alignment. The member functions mostly
 * pass over the whole width and combine limbs with masks, whereas the free operators branch on
 * values and return trimmed results. Division scales both operands until the divisor's top bit is
 * set, takes one quotient limb at a time from `divideStep`, and scales the remainder back.
 */
#include "cryptomodule/bigint/natural.h"

#include <algorithm>
#include <charconv>

#include "cryptomodule/core/error.h"

namespace cryptomodule {
namespace {

// A full limb is a separate case because shifting by 64 is undefined. `lowMask(3)` is 7.
constexpr Limb lowMask(size_t count) {
    return count < kLimbBits ? (Limb{1} << count) - 1 : ~Limb{0};
}

// Binary search without branches: whenever the upper part is nonzero, its offset is counted and it
// becomes the value. For 5, step 2 leaves 1 with a count of 2, and the final 1 makes 3. Zero gives
// 0.
Limb significantBits(Limb value) {
    Limb count = 0;
    for (size_t step = kLimbBits / 2; step > 0; step /= 2) {
        const Mask above = ~maskIfZero(value >> step);
        count += step & above;
        value = select(above, value >> step, value);
    }
    return count + value;
}

Natural trimmed(Natural value) {
    value.trim();
    return value;
}

// out[0 .. count] = out[0 .. count - 1] + a * factor
void addMultiple(Limb* out, const Limb* a, size_t count, Limb factor) {
    Limb carry = 0;
    for (size_t i = 0; i < count; ++i) {
        // Cannot overflow: (2^64 - 1)^2 + 2 * (2^64 - 1) is exactly 2^128 - 1.
        const DoubleLimb sum = DoubleLimb{a[i]} * factor + out[i] + carry;
        out[i] = static_cast<Limb>(sum);
        carry = static_cast<Limb>(sum >> kLimbBits);
    }
    // Assigned, not added, so whatever the limb held is lost. In `operator*` each row reaches one
    // limb further than the one before, so this limb is still zero there.
    out[count] = carry;
}

// One step of Knuth's algorithm D: reduces the width + 1 limbs at `window` by a divisor whose
// top bit is set, and returns the quotient limb. The estimate is at most two too large.
Limb divideStep(Limb* window, const Natural& divisor, size_t width) {
    // The window must be below the divisor times 2^64, or the quotient would not fit in one limb.
    const DoubleLimb top = DoubleLimb{window[width]} << kLimbBits | window[width - 1];
    // If the top limbs of window and divisor are equal, the estimate can reach 2^64, hence the cap
    // at the largest limb.
    auto quotient =
        static_cast<Limb>(std::min<DoubleLimb>(top / divisor.limb(width - 1), ~Limb{0}));
    Natural multiple = Natural::zeros(width + 1);
    addMultiple(multiple.data(), divisor.data(), width, quotient);
    Limb negative = subtractLimbs(window, window, multiple.data(), width + 1);
    while (negative != 0) {
        // A carry out of the addition cancels the borrow and ends the loop. The divisor needs a
        // zero limb above its `width` limbs, since width + 1 are read.
        negative -= addLimbs(window, window, divisor.data(), width + 1);
        --quotient;
    }
    return quotient;
}

}  // namespace

Natural Natural::zeros(size_t width) {
    Natural result;
    result.limbs_.resize(width);
    return result;
}

Natural Natural::powerOfTwo(size_t exponent) {
    Natural result;
    result.setBit(exponent);
    return result;
}

// The width follows from the number of bytes, leading zeros included. Of nine bytes, the first
// lands in the low byte of limb 1 and the other eight fill limb 0.
Natural Natural::fromBytes(ByteView bigEndian) {
    Natural result = zeros(limbsForBits(8 * bigEndian.size()));
    for (size_t i = 0; i < bigEndian.size(); ++i) {
        result.limbs_[i / kLimbBytes] |= Limb{bigEndian[bigEndian.size() - 1 - i]}
                                         << (8 * (i % kLimbBytes));
    }
    return result;
}

Natural Natural::fromHex(std::string_view digits) {
    constexpr size_t kLimbDigits = 2 * kLimbBytes;
    Natural result = zeros(limbsForBits(4 * digits.size()));
    // Each limb, from the lowest up, takes up to 16 digits off the end: 17 digits fill one limb
    // and leave a single digit for the second.
    for (Limb& limb : result.limbs_) {
        const size_t count = std::min(kLimbDigits, digits.size());
        std::from_chars(digits.end() - count, digits.end(), limb, 16);
        digits.remove_suffix(count);
    }
    return result;
}

void Natural::toBytes(MutableByteView out) const {
    for (size_t i = 0; i < out.size(); ++i) {
        out[out.size() - 1 - i] =
            static_cast<uint8_t>(limb(i / kLimbBytes) >> (8 * (i % kLimbBytes)));
    }
}

SecretBytes Natural::toBytes(size_t size) const {
    SecretBytes bytes(size);
    toBytes(bytes);
    return bytes;
}

Limb Natural::bits(size_t first, size_t count) const {
    const size_t index = first / kLimbBits;
    const size_t shift = first % kLimbBits;
    // Shift 0 is set apart because shifting a limb by 64 is undefined. `bits(62, 4)` takes two
    // bits from limb 0 and puts limb 1, shifted up by 2, above them.
    const Limb above = shift == 0 ? 0 : limb(index + 1) << (kLimbBits - shift);
    return (limb(index) >> shift | above) & lowMask(count);
}

void Natural::setBit(size_t index) {
    // The maximum keeps the width from shrinking when the bit lies inside it.
    limbs_.resize(std::max(width(), index / kLimbBits + 1));
    limbs_[index / kLimbBits] |= Limb{1} << (index % kLimbBits);
}

void Natural::xorBits(size_t first, Limb bits) {
    // The double limb keeps the bits that cross into the next limb; the loop bound drops those
    // beyond the width.
    DoubleLimb shifted = DoubleLimb{bits} << first % kLimbBits;
    for (size_t i = first / kLimbBits; i < std::min(first / kLimbBits + 2, width()); ++i) {
        limbs_[i] ^= static_cast<Limb>(shifted);
        shifted >>= kLimbBits;
    }
}

Natural Natural::lowBits(size_t count) const {
    Natural result = resized(limbsForBits(count));
    // At a multiple of 64 the resize has already cut exactly. A mask of zero bits would clear the
    // top limb, and for count 0 there is no limb at all.
    if (count % kLimbBits != 0) {
        result.limbs_.back() &= lowMask(count % kLimbBits);
    }
    return result;
}

Natural Natural::resized(size_t width) const {
    Natural result = zeros(width);
    std::copy_n(data(), std::min(width, this->width()), result.data());
    return result;
}

// The scan goes upwards, so the last nonzero limb wins, without an early exit. Limbs {0, 5} give
// index 1 and 64 + 3 = 67; zero leaves both at 0.
size_t Natural::bitLength() const {
    Limb topIndex = 0;
    Limb topLimb = 0;
    for (size_t i = 0; i < width(); ++i) {
        const Mask used = ~maskIfZero(limbs_[i]);
        topIndex = select(used, i, topIndex);
        topLimb = select(used, limbs_[i], topLimb);
    }
    return reveal(topIndex * kLimbBits + significantBits(topLimb));
}

Mask Natural::equalMask(const Natural& other) const {
    Limb difference = 0;
    for (size_t i = 0; i < std::max(width(), other.width()); ++i) {
        difference |= limb(i) ^ other.limb(i);
    }
    return maskIfZero(difference);
}

// Subtracts and keeps only the final borrow, which is 1 exactly when this value is the smaller
// one.
Mask Natural::lessMask(const Natural& other) const {
    Carry borrow = 0;
    for (size_t i = 0; i < std::max(width(), other.width()); ++i) {
        subtractWithBorrow(limb(i), other.limb(i), borrow);
    }
    return maskFromBit(borrow);
}

// Zero ends up with no limbs at all, so code after a trim must not assume a limb 0 in `data()`.
void Natural::trim() {
    while (!limbs_.empty() && limbs_.back() == 0) {
        limbs_.pop_back();
    }
}

bool isInRange(const Natural& value, const Natural& limit) {
    // The masks are joined before the result is revealed, so a failure does not tell which bound
    // was missed.
    return revealed(~value.zeroMask() & value.lessMask(limit));
}

Division divide(const Natural& dividend, const Natural& divisor) {
    const size_t divisorBits = divisor.bitLength();
    require(divisorBits != 0);
    // Beyond this point the dividend has at least `width` limbs, so the quotient's width below
    // cannot wrap around.
    if (dividend < divisor) {
        return {Natural(), trimmed(dividend)};
    }
    const size_t width = limbsForBits(divisorBits);
    // Moves the divisor's highest bit to the top of its limb, as `divideStep` requires: a divisor
    // of 5 is shifted by 61. The quotient is unchanged by scaling both operands.
    const size_t shift = width * kLimbBits - divisorBits;
    const Natural shiftedDivisor = (divisor << shift).resized(width + 1);
    Natural rest = (dividend << shift).resized(dividend.width() + 1);
    Natural quotient = Natural::zeros(rest.width() - width);
    // Each step leaves a rest below the divisor, which keeps the next window, one limb lower,
    // within the range of a single quotient limb. The dividend's extra top limb ensures this for
    // the first window.
    for (size_t i = quotient.width(); i-- > 0;) {
        quotient.data()[i] = divideStep(rest.data() + i, shiftedDivisor, width);
    }
    return {trimmed(std::move(quotient)), rest >> shift};
}

Limb remainderByLimb(const Natural& dividend, Limb divisor) {
    require(divisor != 0);
    Limb rest = 0;
    for (size_t i = dividend.width(); i-- > 0;) {
        rest = static_cast<Limb>((DoubleLimb{rest} << kLimbBits | dividend.limb(i)) % divisor);
    }
    return rest;
}

bool operator==(const Natural& a, const Natural& b) {
    return a.equalMask(b) != 0;
}

std::strong_ordering operator<=>(const Natural& a, const Natural& b) {
    for (size_t i = std::max(a.width(), b.width()); i-- > 0;) {
        if (a.limb(i) != b.limb(i)) {
            return a.limb(i) <=> b.limb(i);
        }
    }
    return std::strong_ordering::equal;
}

Natural operator+(const Natural& a, const Natural& b) {
    // The extra limb receives the last carry, since both operands read as zero there.
    Natural sum = Natural::zeros(std::max(a.width(), b.width()) + 1);
    Carry carry = 0;
    for (size_t i = 0; i < sum.width(); ++i) {
        sum.data()[i] = addWithCarry(a.limb(i), b.limb(i), carry);
    }
    return trimmed(std::move(sum));
}

Natural operator-(const Natural& a, const Natural& b) {
    Natural difference = Natural::zeros(std::max(a.width(), b.width()));
    Carry borrow = 0;
    for (size_t i = 0; i < difference.width(); ++i) {
        difference.data()[i] = subtractWithBorrow(a.limb(i), b.limb(i), borrow);
    }
    // A borrow left at the end means that a < b.
    require(borrow == 0);
    return trimmed(std::move(difference));
}

Natural operator*(const Natural& a, const Natural& b) {
    Natural product = Natural::zeros(a.width() + b.width());
    for (size_t i = 0; i < b.width(); ++i) {
        addMultiple(product.data() + i, a.data(), a.width(), b.limb(i));
    }
    return trimmed(std::move(product));
}

Natural operator/(const Natural& a, const Natural& b) {
    return divide(a, b).quotient;
}

Natural operator%(const Natural& a, const Natural& b) {
    return divide(a, b).remainder;
}

Natural operator<<(const Natural& value, size_t count) {
    const size_t limbs = count / kLimbBits;
    const size_t shift = count % kLimbBits;
    Natural result = Natural::zeros(value.width() + limbs + 1);
    result.data()[limbs] = value.limb(0) << shift;
    for (size_t i = 1; i <= value.width(); ++i) {
        // Each result limb joins two neighbours: for a shift of 3, limb 1 takes bits 61 to 124.
        // The last round collects the bits pushed out of the top.
        result.data()[limbs + i] = value.bits(i * kLimbBits - shift, kLimbBits);
    }
    return trimmed(std::move(result));
}

Natural operator>>(const Natural& value, size_t count) {
    Natural result = Natural::zeros(value.width());
    for (size_t i = 0; i < result.width(); ++i) {
        result.data()[i] = value.bits(count + i * kLimbBits, kLimbBits);
    }
    return trimmed(std::move(result));
}

}  // namespace cryptomodule
