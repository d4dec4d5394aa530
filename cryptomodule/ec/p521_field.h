// GF(p) for the Mersenne prime p = 2^521 - 1, in constant time, with elements fully reduced in
// nine limbs. Since 2^521 is 1 modulo p, a product is reduced by adding its bits from 521 up to
// its low 521 bits: no Montgomery form, and no quotient to multiply by. Products take MULX, ADCX
// and ADOX where the processor has them, and column sums otherwise.
#pragma once

#include <array>

#include "cryptomodule/bigint/montgomery.h"
#include "cryptomodule/bigint/natural.h"

namespace cryptomodule::ec {
namespace p521 {

using Element = std::array<Limb, 9>;
using Product = std::array<Limb, 18>;

// Column by column, each column's sum in three limbs.
struct Portable {
    [[gnu::always_inline]] static Product multiply(const Element& a, const Element& b) {
        Product t;
        ColumnSum sum;
#pragma GCC unroll 17
        for (size_t column = 0; column < 17; ++column) {
            const size_t first = column < 9 ? 0 : column - 8;
            const size_t last = column < 9 ? column : 8;
#pragma GCC unroll 9
            for (size_t i = first; i <= last; ++i) {
                sum.addProduct(a[i], b[column - i]);
            }
            t[column] = sum.shiftOut();
        }
        t[17] = sum.low();
        return t;
    }

    // The products of different limbs once, doubled, and the squares of the limbs.
    [[gnu::always_inline]] static Product square(const Element& a) {
        Product t;
        ColumnSum sum;
#pragma GCC unroll 17
        for (size_t column = 0; column < 17; ++column) {
            const size_t first = column < 9 ? 0 : column - 8;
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
        t[17] = sum.low();
        return t;
    }
};

// The assembly needs fourteen registers, all that a build that keeps its frame pointer has.
#if defined(__x86_64__) && defined(__OPTIMIZE__)
#define ZEVRA_P521_ADX 1
#else
#define ZEVRA_P521_ADX 0
#endif

#if ZEVRA_P521_ADX
inline constexpr Limb kZero = 0;

// clang-format off
// Adds rdx * a[i], for `offset` = 8 * i, to the limbs `low` and `high`: the low half on the ADCX
// chain and the high half on the ADOX chain.
#define P521_STEP_ASM(offset, low, high)        \
    "mulxq " #offset "(%[a]), %[lo], %[hi]\n\t" \
    "adcxq %[lo], %[" #low "]\n\t"              \
    "adoxq %[hi], %[" #high "]\n\t"

// Row i, for `offset` = 8 * i: b[i] * a added to the nine limbs from r0 up, which hold the
// product's limbs from i up. Limb i is then whole and goes to memory, and r0 takes the row's new
// top limb, with both chains' carries.
#define P521_ROW_ASM(offset, r0, r1, r2, r3, r4, r5, r6, r7, r8) \
    "xorl %k[lo], %k[lo]\n\t"                                    \
    "movq 72+" #offset "(%[t]), %%rdx\n\t"                       \
    P521_STEP_ASM(0, r0, r1)                                     \
    "movq %[" #r0 "], " #offset "(%[t])\n\t"                     \
    P521_STEP_ASM(8, r1, r2)                                     \
    P521_STEP_ASM(16, r2, r3)                                    \
    P521_STEP_ASM(24, r3, r4)                                    \
    P521_STEP_ASM(32, r4, r5)                                    \
    P521_STEP_ASM(40, r5, r6)                                    \
    P521_STEP_ASM(48, r6, r7)                                    \
    P521_STEP_ASM(56, r7, r8)                                    \
    "mulxq 64(%[a]), %[lo], %[" #r0 "]\n\t"                      \
    "adcxq %[lo], %[" #r8 "]\n\t"                                \
    "adoxq %[zero], %[" #r0 "]\n\t"                              \
    "adcxq %[zero], %[" #r0 "]\n\t"
// clang-format on

// Rows of products with two carry chains. b waits in the product's upper half, which each row
// reads one limb of, while the finished lower limbs are stored below it: one address register
// serves both, which leaves enough for the nine limbs that a row works on.
struct Adx {
    [[gnu::always_inline]] static Product multiply(const Element& a, const Element& b) {
        Product t;
        for (size_t i = 0; i < 9; ++i) {
            t[9 + i] = b[i];
        }
        Limb r0, r1, r2, r3, r4, r5, r6, r7, r8, low, high;
        asm("movq 72(%[t]), %%rdx\n\t"
            "mulxq 0(%[a]), %[lo], %[r1]\n\t"
            "movq %[lo], 0(%[t])\n\t"
            "mulxq 8(%[a]), %[lo], %[r2]\n\t"
            "addq %[lo], %[r1]\n\t"
            "mulxq 16(%[a]), %[lo], %[r3]\n\t"
            "adcq %[lo], %[r2]\n\t"
            "mulxq 24(%[a]), %[lo], %[r4]\n\t"
            "adcq %[lo], %[r3]\n\t"
            "mulxq 32(%[a]), %[lo], %[r5]\n\t"
            "adcq %[lo], %[r4]\n\t"
            "mulxq 40(%[a]), %[lo], %[r6]\n\t"
            "adcq %[lo], %[r5]\n\t"
            "mulxq 48(%[a]), %[lo], %[r7]\n\t"
            "adcq %[lo], %[r6]\n\t"
            "mulxq 56(%[a]), %[lo], %[r8]\n\t"
            "adcq %[lo], %[r7]\n\t"
            "mulxq 64(%[a]), %[lo], %[r0]\n\t"
            "adcq %[lo], %[r8]\n\t"
            "adcq $0, %[r0]\n\t"  // clang-format off
            P521_ROW_ASM(8, r1, r2, r3, r4, r5, r6, r7, r8, r0)
            P521_ROW_ASM(16, r2, r3, r4, r5, r6, r7, r8, r0, r1)
            P521_ROW_ASM(24, r3, r4, r5, r6, r7, r8, r0, r1, r2)
            P521_ROW_ASM(32, r4, r5, r6, r7, r8, r0, r1, r2, r3)
            P521_ROW_ASM(40, r5, r6, r7, r8, r0, r1, r2, r3, r4)
            P521_ROW_ASM(48, r6, r7, r8, r0, r1, r2, r3, r4, r5)
            P521_ROW_ASM(56, r7, r8, r0, r1, r2, r3, r4, r5, r6)
            P521_ROW_ASM(64, r8, r0, r1, r2, r3, r4, r5, r6, r7)  // clang-format on
            : [r0] "=&r"(r0), [r1] "=&r"(r1), [r2] "=&r"(r2), [r3] "=&r"(r3), [r4] "=&r"(r4),
              [r5] "=&r"(r5), [r6] "=&r"(r6), [r7] "=&r"(r7), [r8] "=&r"(r8), [lo] "=&r"(low),
              [hi] "=&r"(high)
            : [a] "r"(a.data()), [t] "r"(t.data()), [zero] "m"(kZero)
            : "rdx", "cc", "memory");
        t[9] = r0;
        t[10] = r1;
        t[11] = r2;
        t[12] = r3;
        t[13] = r4;
        t[14] = r5;
        t[15] = r6;
        t[16] = r7;
        t[17] = r8;
        return t;
    }

    // The column sums' square, with its products of different limbs taken once, is as fast.
    [[gnu::always_inline]] static Product square(const Element& a) { return Portable::square(a); }
};
#undef P521_ROW_ASM
#undef P521_STEP_ASM
#endif

}  // namespace p521

// `Products` is p521::Portable or p521::Adx, chosen once for a whole scalar multiplication.
template <typename Products = p521::Portable>
class P521Field {
public:
    static constexpr size_t kWidth = 9;
    static constexpr size_t kBits = 521;
    using Element = p521::Element;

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
        return sumModulo(s, high);
    }

    static Natural value(const Element& a) {
        Natural result = Natural::zeros(kWidth);
        for (size_t i = 0; i < kWidth; ++i) {
            result.data()[i] = a[i];
        }
        return result;
    }

    static Element add(const Element& a, const Element& b) { return sumModulo(a, b); }

    // a + (p - b), where p - b is b's low 521 bits inverted.
    static Element subtract(const Element& a, const Element& b) {
        Element complement;
        for (size_t i = 0; i < kWidth; ++i) {
            complement[i] = ~b[i];
        }
        complement[kWidth - 1] &= kTopMask;
        return add(a, complement);
    }

    static Element multiply(const Element& a, const Element& b) {
        return reduce(Products::multiply(a, b));
    }
    static Element square(const Element& a) { return reduce(Products::square(a)); }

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
    static Element squareTimes(Element a, int count) {
        for (int i = 0; i < count; ++i) {
            a = square(a);
        }
        return a;
    }

    // A product of two elements is below 2^1042: its bits from 521 up fit in nine limbs.
    [[gnu::always_inline]] static Element reduce(const p521::Product& t) {
        Element low;
        Element high;
        constexpr unsigned kShift = kBits - 8 * kLimbBits;
#pragma GCC unroll 9
        for (size_t i = 0; i < kWidth; ++i) {
            low[i] = t[i];
            high[i] = (t[i + kWidth - 1] >> kShift) | (t[i + kWidth] << (kLimbBits - kShift));
        }
        low[kWidth - 1] &= kTopMask;
        // Both halves are below 2^521, and not both p: their sum is below 2p.
        return sumModulo(low, high);
    }

    // (a + b) mod p for a sum s below 2p. s - p = s + 1 - 2^521 when s is at least p, that is when
    // s has bit 521 set or is p itself: adding that bit and keeping the low 521 bits reduces s.
    [[gnu::always_inline]] static Element sumModulo(const Element& a, const Element& b) {
        Element sum;
        Carry carry = 0;
#pragma GCC unroll 9
        for (size_t i = 0; i < kWidth; ++i) {
            sum[i] = addWithCarry(a[i], b[i], carry);
        }
        Limb lowOnes = sum[0];
#pragma GCC unroll 8
        for (size_t i = 1; i < kWidth - 1; ++i) {
            lowOnes &= sum[i];
        }
        constexpr unsigned kShift = kBits - 8 * kLimbBits;
        const Limb top = sum[kWidth - 1];
        const Limb atLeastPrime =
            (top >> kShift) | (maskIfEqual(lowOnes, ~Limb{0}) & maskIfEqual(top, kTopMask) & 1);
        carry = 0;
        sum[0] = addWithCarry(sum[0], atLeastPrime, carry);
#pragma GCC unroll 8
        for (size_t i = 1; i < kWidth; ++i) {
            sum[i] = addWithCarry(sum[i], 0, carry);
        }
        sum[kWidth - 1] &= kTopMask;
        return sum;
    }
};

}  // namespace cryptomodule::ec
