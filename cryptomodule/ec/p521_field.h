// GF(p) for the Mersenne prime p = 2^521 - 1, in constant time, with elements fully reduced in
// nine limbs. Since 2^521 is 1 modulo p, a product is reduced by adding its bits from 521 up to
// its low 521 bits: no Montgomery form, and no quotient to multiply by.
#pragma once

#include <array>

#include "cryptomodule/bigint/montgomery.h"
#include "cryptomodule/bigint/natural.h"

namespace cryptomodule::ec {

class P521Field {
public:
    static constexpr size_t kWidth = 9;
    static constexpr size_t kBits = 521;
    using Element = std::array<Limb, kWidth>;

    static constexpr Limb kTopMask = (Limb{1} << (kBits - 8 * kLimbBits)) - 1;  // 9 bits.

    // Whether `prime` is 2^521 - 1, the only one that this field serves.
    static bool serves(const Natural& prime) { return prime == Natural::powerOfTwo(kBits) - 1; }

    // For the interface that the groups share; the prime is the one above.
    explicit P521Field(const Natural& /*prime*/) {}

    static constexpr size_t width() { return kWidth; }

    // Constant time for values of up to nine limbs, which every coordinate and coefficient is.
    static Element element(const Natural& value) {
        if (value.width() > kWidth) {
            return element(value % (Natural::powerOfTwo(kBits) - 1));
        }
        Element s{};
        for (size_t i = 0; i < value.width(); ++i) {
            s[i] = value.limb(i);
        }
        // Below 2^576: its bits from 521 up are below 2^55, and their sum with the low ones is
        // below 2^522.
        Element high{};
        constexpr unsigned kShift = kBits - 8 * kLimbBits;
        high[0] = s[kWidth - 1] >> kShift;
        s[kWidth - 1] &= kTopMask;
        Element sum;
        addLimbs(sum.data(), s.data(), high.data(), kWidth);
        return canonical(sum);
    }

    static Natural value(const Element& a) {
        Natural result = Natural::zeros(kWidth);
        for (size_t i = 0; i < kWidth; ++i) {
            result.data()[i] = a[i];
        }
        return result;
    }

    static Element add(const Element& a, const Element& b) {
        Element sum;
        addLimbs(sum.data(), a.data(), b.data(), kWidth);
        return canonical(sum);
    }

    // a + (p - b), where p - b is b's low 521 bits inverted.
    static Element subtract(const Element& a, const Element& b) {
        Element complement;
        for (size_t i = 0; i < kWidth; ++i) {
            complement[i] = ~b[i];
        }
        complement[kWidth - 1] &= kTopMask;
        return add(a, complement);
    }

    static Element multiply(const Element& a, const Element& b) { return reduce(product(a, b)); }
    static Element square(const Element& a) { return reduce(squareOf(a)); }

    // a^(p - 2), which is 1 / a, and 0 for 0. The exponent is 519 ones, a zero and a one.
    static Element invert(const Element& a) {
        const Element x2 = multiply(square(a), a);
        const Element x3 = multiply(square(x2), a);
        const Element x4 = multiply(squareTimes(x2, 2), x2);
        const Element x7 = multiply(squareTimes(x4, 3), x3);
        const Element x8 = multiply(squareTimes(x4, 4), x4);
        const Element x16 = multiply(squareTimes(x8, 8), x8);
        const Element x32 = multiply(squareTimes(x16, 16), x16);
        const Element x64 = multiply(squareTimes(x32, 32), x32);
        const Element x128 = multiply(squareTimes(x64, 64), x64);
        const Element x256 = multiply(squareTimes(x128, 128), x128);
        const Element x512 = multiply(squareTimes(x256, 256), x256);
        const Element x519 = multiply(squareTimes(x512, 7), x7);
        return multiply(squareTimes(x519, 2), a);
    }

private:
    using Wide = std::array<Limb, 2 * kWidth>;

    static Element squareTimes(Element a, int count) {
        for (int i = 0; i < count; ++i) {
            a = square(a);
        }
        return a;
    }

    // Column by column, each column's sum in three limbs.
    [[gnu::always_inline]] static Wide product(const Element& a, const Element& b) {
        Wide t;
        ColumnSum sum;
#pragma GCC unroll 17
        for (size_t column = 0; column < 2 * kWidth - 1; ++column) {
            const size_t first = column < kWidth ? 0 : column - kWidth + 1;
            const size_t last = column < kWidth ? column : kWidth - 1;
#pragma GCC unroll 9
            for (size_t i = first; i <= last; ++i) {
                sum.addProduct(a[i], b[column - i]);
            }
            t[column] = sum.shiftOut();
        }
        t[2 * kWidth - 1] = sum.low();
        return t;
    }

    // The products of different limbs once, doubled, and the squares of the limbs.
    [[gnu::always_inline]] static Wide squareOf(const Element& a) {
        Wide t;
        ColumnSum sum;
#pragma GCC unroll 17
        for (size_t column = 0; column < 2 * kWidth - 1; ++column) {
            const size_t first = column < kWidth ? 0 : column - kWidth + 1;
            ColumnSum cross;
#pragma GCC unroll 9
            for (size_t i = first; 2 * i < column; ++i) {
                cross.addProduct(a[i], a[column - i]);
            }
            cross.add(ColumnSum(cross));
            if (column % 2 == 0) {
                cross.addProduct(a[column / 2], a[column / 2]);
            }
            sum.add(cross);
            t[column] = sum.shiftOut();
        }
        t[2 * kWidth - 1] = sum.low();
        return t;
    }

    // A product of two elements is below 2^1042: its bits from 521 up fit in nine limbs.
    [[gnu::always_inline]] static Element reduce(const Wide& t) {
        Element low;
        Element high;
        constexpr unsigned kShift = kBits - 8 * kLimbBits;
#pragma GCC unroll 9
        for (size_t i = 0; i < kWidth; ++i) {
            low[i] = t[i];
            high[i] = (t[i + kWidth - 1] >> kShift) | (t[i + kWidth] << (kLimbBits - kShift));
        }
        low[kWidth - 1] &= kTopMask;
        Element sum;
        addLimbs(sum.data(), low.data(), high.data(), kWidth);
        return canonical(sum);
    }

    // The element equal to `s` modulo p, for s below 2^522: v = (s mod 2^521) + (s >> 521) is at
    // most 2^521, and is p or more exactly when v + 1 reaches 2^521, which is then v - p.
    [[gnu::always_inline]] static Element canonical(const Element& s) {
        constexpr unsigned kShift = kBits - 8 * kLimbBits;
        Element v;
        Carry carry = 0;
        v[0] = addWithCarry(s[0], s[kWidth - 1] >> kShift, carry);
#pragma GCC unroll 8
        for (size_t i = 1; i < kWidth - 1; ++i) {
            v[i] = addWithCarry(s[i], 0, carry);
        }
        v[kWidth - 1] = (s[kWidth - 1] & kTopMask) + carry;
        Element u;
        carry = 1;
#pragma GCC unroll 8
        for (size_t i = 0; i < kWidth - 1; ++i) {
            u[i] = addWithCarry(v[i], 0, carry);
        }
        u[kWidth - 1] = v[kWidth - 1] + carry;
        const Mask atLeastPrime = maskFromBit(u[kWidth - 1] >> kShift);
        u[kWidth - 1] &= kTopMask;
        copyLimbsIf(atLeastPrime, v.data(), u.data(), kWidth);
        return v;
    }
};

}  // namespace cryptomodule::ec
