#include "cryptomodule/bigint/inverse.h"

namespace cryptomodule {
namespace {

__extension__ using Accumulator = __int128;

// A signed integer in digits of 62 bits, least significant first; the top digit has the sign.
using Digits = SecretVector<int64_t>;
constexpr size_t kDigitBits = 62;
constexpr Limb kDigitMask = (Limb{1} << kDigitBits) - 1;

// What 62 division steps do to a pair (f, g), scaled by 2^62.
struct Row {
    int64_t ofFirst;
    int64_t ofSecond;
};
struct Transition {
    Row first;
    Row second;
};

int64_t asSigned(Limb value) {
    return static_cast<int64_t>(value);
}

int64_t lowDigit(Accumulator value) {
    return asSigned(static_cast<Limb>(value) & kDigitMask);
}

int64_t negativeMask(const Digits& value) {
    return asSigned(maskFromBit(static_cast<Limb>(value.back()) >> (kLimbBits - 1)));
}

Digits toDigits(const Natural& value, size_t count) {
    Digits digits(count);
    for (size_t i = 0; i < count; ++i) {
        digits[i] = asSigned(value.bits(i * kDigitBits, kDigitBits));
    }
    return digits;
}

Natural fromDigits(const Digits& digits, size_t width) {
    Natural value = Natural::zeros(width);
    for (size_t i = 0; i < digits.size(); ++i) {
        value.xorBits(i * kDigitBits, static_cast<Limb>(digits[i]));
    }
    return value;
}

Transition divisionSteps(Limb& delta, Limb f, Limb g) {
    Limb u = 1;
    Limb v = 0;
    Limb q = 0;
    Limb r = 1;
    for (size_t step = 0; step < kDigitBits; ++step) {
        const Mask positive = maskFromBit((0 - delta) >> (kLimbBits - 1));
        const Mask odd = maskFromBit(g & 1);
        const Mask swap = positive & odd;
        g += ((f ^ positive) - positive) & odd;
        q += ((u ^ positive) - positive) & odd;
        r += ((v ^ positive) - positive) & odd;
        delta = (delta ^ swap) - swap + 1;
        f += g & swap;
        u = (u + (q & swap)) << 1;
        v = (v + (r & swap)) << 1;
        g >>= 1;
    }
    return {{asSigned(u), asSigned(v)}, {asSigned(q), asSigned(r)}};
}

Accumulator combine(const Row& row, int64_t first, int64_t second) {
    return Accumulator{row.ofFirst} * first + Accumulator{row.ofSecond} * second;
}

// (a, b) := (transition * (a, b) + multiples * modulus) / 2^62, which must divide exactly.
void apply(const Transition& transition, Digits& a, Digits& b, const Row& multiples,
           const Digits& modulus) {
    Accumulator nextA = 0;
    Accumulator nextB = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        nextA +=
            combine(transition.first, a[i], b[i]) + Accumulator{multiples.ofFirst} * modulus[i];
        nextB +=
            combine(transition.second, a[i], b[i]) + Accumulator{multiples.ofSecond} * modulus[i];
        if (i > 0) {
            a[i - 1] = lowDigit(nextA);
            b[i - 1] = lowDigit(nextB);
        }
        nextA >>= kDigitBits;
        nextB >>= kDigitBits;
    }
    a.back() = static_cast<int64_t>(nextA);
    b.back() = static_cast<int64_t>(nextB);
}

// The multiple of the modulus that clears the low digit of row * (d, e) and keeps the quotient
// between -2 * modulus and modulus.
int64_t clearingMultiple(const Row& row, const Digits& d, const Digits& e, Limb modulusInverse) {
    const int64_t offset = (row.ofFirst & negativeMask(d)) + (row.ofSecond & negativeMask(e));
    const auto low = static_cast<Limb>(combine(row, d[0], e[0]));
    return offset - asSigned((modulusInverse * low + static_cast<Limb>(offset)) & kDigitMask);
}

// value := (value, negated if `negate`) + (addend if `add`)
void adjust(Digits& value, int64_t negate, int64_t add, const Digits& addend) {
    int64_t carry = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        carry += ((value[i] ^ negate) - negate) + (addend[i] & add);
        value[i] = i + 1 < value.size() ? lowDigit(carry) : carry;
        carry >>= kDigitBits;
    }
}

}  // namespace

std::optional<Natural> invertModuloOdd(const Natural& value, const Natural& modulus, size_t bits) {
    const size_t count = (bits + 1) / kDigitBits + 1;
    const Digits m = toDigits(modulus, count);
    const Limb modulusInverse = invertLimb(modulus.limb(0));

    // Throughout, f = d * value and g = e * value modulo m. In the end f is the gcd, up to sign.
    Digits f = m;
    Digits g = toDigits(value, count);
    Digits d(count);
    Digits e = toDigits(1, count);
    Limb delta = 1;
    const size_t steps = (49 * bits + 80) / 17;  // Theorem 11.2 of the paper.
    for (size_t done = 0; done < steps; done += kDigitBits) {
        const Transition transition =
            divisionSteps(delta, static_cast<Limb>(f[0]), static_cast<Limb>(g[0]));
        const Row multiples{clearingMultiple(transition.first, d, e, modulusInverse),
                            clearingMultiple(transition.second, d, e, modulusInverse)};
        apply(transition, d, e, multiples, m);
        apply(transition, f, g, {0, 0}, m);
    }

    const int64_t negate = negativeMask(f);
    adjust(f, negate, 0, m);
    adjust(d, 0, negativeMask(d), m);
    adjust(d, negate, 0, m);
    adjust(d, 0, negativeMask(d), m);
    if (!revealed(fromDigits(f, modulus.width()).equalMask(1))) {
        return std::nullopt;
    }
    return fromDigits(d, modulus.width());
}

}  // namespace cryptomodule
