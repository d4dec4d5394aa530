#include "cryptomodule/bigint/adx_unrolled.h"

#if ZEVRA_BIGINT_ADX

#include <algorithm>
#include <utility>

#include "cryptomodule/bigint/adx_window.h"

namespace cryptomodule {
namespace {

// The limbs that one group of a product's row holds in registers.
constexpr size_t kGroup = 4;

// One group of a row of the product: t[0..3] + a[0..3] * digit + n[0..3] * quotient, with the
// high halves that the group below left of each multiple, is stored one limb lower, at t[-1..2].
// Each multiple has its two carry chains; at the end of the group, both chains' carries go into
// its high half, which stays below 2^64 since the group's sum and a multiple of it do.
[[gnu::always_inline]] inline void addGroup(Limb* t, const Limb* a, const Limb* n, Limb digit,
                                            Limb quotient, Limb& firstHigh, Limb& secondHigh) {
    Limb r0;
    Limb r1;
    Limb r2;
    Limb r3;
    Limb low;
    Limb high;
    asm volatile(
        "xorl %k[low], %k[low]\n\t"
        "movq %[digit], %%rdx\n\t"
        "mulxq 0(%[a]), %[r0], %[high]\n\t"
        "adcxq 0(%[t]), %[r0]\n\t"
        "adoxq %[firstHigh], %[r0]\n\t"
        "mulxq 8(%[a]), %[r1], %[firstHigh]\n\t"
        "adcxq 8(%[t]), %[r1]\n\t"
        "adoxq %[high], %[r1]\n\t"
        "mulxq 16(%[a]), %[r2], %[high]\n\t"
        "adcxq 16(%[t]), %[r2]\n\t"
        "adoxq %[firstHigh], %[r2]\n\t"
        "mulxq 24(%[a]), %[r3], %[firstHigh]\n\t"
        "adcxq 24(%[t]), %[r3]\n\t"
        "adoxq %[high], %[r3]\n\t"
        "adcxq %[low], %[firstHigh]\n\t"
        "adoxq %[low], %[firstHigh]\n\t"
        "movq %[quotient], %%rdx\n\t"
        "mulxq 0(%[n]), %[low], %[high]\n\t"
        "adcxq %[low], %[r0]\n\t"
        "adoxq %[secondHigh], %[r0]\n\t"
        "movq %[r0], -8(%[t])\n\t"
        "mulxq 8(%[n]), %[low], %[secondHigh]\n\t"
        "adcxq %[low], %[r1]\n\t"
        "adoxq %[high], %[r1]\n\t"
        "movq %[r1], 0(%[t])\n\t"
        "mulxq 16(%[n]), %[low], %[high]\n\t"
        "adcxq %[low], %[r2]\n\t"
        "adoxq %[secondHigh], %[r2]\n\t"
        "movq %[r2], 8(%[t])\n\t"
        "mulxq 24(%[n]), %[low], %[secondHigh]\n\t"
        "adcxq %[low], %[r3]\n\t"
        "adoxq %[high], %[r3]\n\t"
        "movq %[r3], 16(%[t])\n\t"
        "movl $0, %k[low]\n\t"
        "adcxq %[low], %[secondHigh]\n\t"
        "adoxq %[low], %[secondHigh]\n\t"
        : [firstHigh] "+&r"(firstHigh), [secondHigh] "+&r"(secondHigh), [r0] "=&r"(r0),
          [r1] "=&r"(r1), [r2] "=&r"(r2), [r3] "=&r"(r3), [low] "=&r"(low), [high] "=&r"(high)
        : [t] "r"(t), [a] "r"(a), [n] "r"(n), [digit] "rm"(digit), [quotient] "rm"(quotient)
        : "rdx", "cc", "memory");
}

// Row by row: each limb of b adds its multiple of a, and the multiple of the modulus that clears
// the lowest limb, which the row then drops.
template <size_t Width>
void multiply(Limb* out, const Limb* a, const Limb* b, const MontgomeryModulus& modulus) {
    static_assert(Width % kGroup == 0);
    // Below twice the modulus after each row; the limb below the sum takes the dropped one.
    Limb area[Width + 3] = {};
    Limb* const sum = area + 1;
    const Limb* n = modulus.limbs;
    for (size_t i = 0; i < Width; ++i) {
        const Limb quotient = (sum[0] + a[0] * b[i]) * modulus.negatedInverse;
        Limb firstHigh = 0;
        Limb secondHigh = 0;
#pragma GCC unroll 16
        for (size_t j = 0; j < Width; j += kGroup) {
            addGroup(sum + j, a + j, n + j, b[i], quotient, firstHigh, secondHigh);
        }
        Carry carry = 0;
        const Limb top = addWithCarry(sum[Width], firstHigh, carry);
        const Limb above = sum[Width + 1] + carry;
        carry = 0;
        sum[Width - 1] = addWithCarry(top, secondHigh, carry);
        sum[Width] = above + carry;
        sum[Width + 1] = 0;
    }
    std::copy_n(sum, Width, out);
    reduceOnce(out, sum[Width], n, Width);
}

// Two steps of a row that adds factor * %rdx to the limbs at `sum`, which both then move on by
// two limbs: CF carries the sums of the low halves, OF those of the high halves of the step below.
// `high` holds that step's high half, in and out.
#define ADX_TWO_STEPS                          \
    "mulxq 0(%[factor]), %[low], %[other]\n\t" \
    "adcxq 0(%[sum]), %[low]\n\t"              \
    "adoxq %[high], %[low]\n\t"                \
    "movq %[low], 0(%[sum])\n\t"               \
    "mulxq 8(%[factor]), %[low], %[high]\n\t"  \
    "adcxq 8(%[sum]), %[low]\n\t"              \
    "adoxq %[other], %[low]\n\t"               \
    "movq %[low], 8(%[sum])\n\t"               \
    "leaq 16(%[factor]), %[factor]\n\t"        \
    "leaq 16(%[sum]), %[sum]\n\t"

// The same where the limbs at `sum` are not yet written: only the high halves are carried.
#define ADX_TWO_STORES                         \
    "mulxq 0(%[factor]), %[low], %[other]\n\t" \
    "adoxq %[high], %[low]\n\t"                \
    "movq %[low], 0(%[sum])\n\t"               \
    "mulxq 8(%[factor]), %[low], %[high]\n\t"  \
    "adoxq %[other], %[low]\n\t"               \
    "movq %[low], 8(%[sum])\n\t"               \
    "leaq 16(%[factor]), %[factor]\n\t"        \
    "leaq 16(%[sum]), %[sum]\n\t"

// Both carries into the pending high half, which the whole sum keeps below 2^64.
#define ADX_FOLD                \
    "movl $0, %k[low]\n\t"      \
    "adcxq %[low], %[high]\n\t" \
    "adoxq %[low], %[high]\n\t"

// sum[0..Length - 1] += factor * digit; returns the limb above, which the caller adds at
// sum[Length].
template <size_t Length>
[[gnu::always_inline]] inline Limb addMultiple(Limb* sum, const Limb* factor, Limb digit) {
    Limb low;
    Limb high = 0;
    Limb other;
    if constexpr (Length % 2 != 0) {
        asm volatile(
            "mulxq 0(%[factor]), %[low], %[high]\n\t"
            "addq %[low], 0(%[sum])\n\t"
            "adcq $0, %[high]\n\t"
            : [low] "=&r"(low), [high] "=&r"(high)
            : [sum] "r"(sum), [factor] "r"(factor), "d"(digit)
            : "cc", "memory");
        ++sum;
        ++factor;
    }
    if constexpr (Length >= 2) {
        // TEST clears CF and OF.
        asm volatile(
            "testq %[high], %[high]\n\t"
            ".rept %c[pairs]\n\t" ADX_TWO_STEPS ".endr\n\t" ADX_FOLD
            : [low] "=&r"(low), [high] "+&r"(high), [other] "=&r"(other), [sum] "+r"(sum),
              [factor] "+r"(factor)
            : "d"(digit), [pairs] "i"(Length / 2)
            : "cc", "memory");
    }
    return high;
}

// The first row, which writes limbs that nothing has written before.
template <size_t Length>
[[gnu::always_inline]] inline Limb storeMultiple(Limb* sum, const Limb* factor, Limb digit) {
    Limb low;
    Limb high = 0;
    Limb other;
    if constexpr (Length % 2 != 0) {
        asm volatile(
            "mulxq 0(%[factor]), %[low], %[high]\n\t"
            "movq %[low], 0(%[sum])\n\t"
            : [low] "=&r"(low), [high] "=&r"(high)
            : [sum] "r"(sum), [factor] "r"(factor), "d"(digit)
            : "memory");
        ++sum;
        ++factor;
    }
    if constexpr (Length >= 2) {
        asm volatile(
            "testq %[high], %[high]\n\t"
            ".rept %c[pairs]\n\t" ADX_TWO_STORES
            ".endr\n\t"
            "movl $0, %k[low]\n\t"
            "adoxq %[low], %[high]\n\t"
            : [low] "=&r"(low), [high] "+&r"(high), [other] "=&r"(other), [sum] "+r"(sum),
              [factor] "+r"(factor)
            : "d"(digit), [pairs] "i"(Length / 2)
            : "cc", "memory");
    }
    return high;
}

// The products of different limbs, once: row i adds a[i + 1..] * a[i] from sum[2i + 1] on, and
// sets the limb above, which no row before has reached.
template <size_t Width, size_t... Rows>
[[gnu::always_inline]] inline void addCrossProducts(Limb* sum, const Limb* a,
                                                    std::index_sequence<Rows...>) {
    sum[Width] = storeMultiple<Width - 1>(sum + 1, a + 1, a[0]);
    ((sum[Rows + 1 + Width] =
          addMultiple<Width - 2 - Rows>(sum + 2 * Rows + 3, a + Rows + 2, a[Rows + 1])),
     ...);
}

// sum := 2 * sum + the squares of the limbs of a, each at twice its position.
template <size_t Width>
[[gnu::always_inline]] inline void doubleAndAddSquares(Limb* sum, const Limb* a) {
    Limb low;
    Limb high;
    Limb first;
    Limb second;
    asm volatile(
        "xorl %k[low], %k[low]\n\t"
        ".rept %c[count]\n\t"
        "movq 0(%[a]), %%rdx\n\t"
        "mulxq %%rdx, %[low], %[high]\n\t"
        "movq 0(%[sum]), %[first]\n\t"
        "movq 8(%[sum]), %[second]\n\t"
        "adcxq %[first], %[first]\n\t"
        "adcxq %[second], %[second]\n\t"
        "adoxq %[low], %[first]\n\t"
        "adoxq %[high], %[second]\n\t"
        "movq %[first], 0(%[sum])\n\t"
        "movq %[second], 8(%[sum])\n\t"
        "leaq 8(%[a]), %[a]\n\t"
        "leaq 16(%[sum]), %[sum]\n\t"
        ".endr\n\t"
        : [low] "=&r"(low), [high] "=&r"(high), [first] "=&r"(first), [second] "=&r"(second),
          [sum] "+r"(sum), [a] "+r"(a)
        : [count] "i"(Width)
        : "rdx", "cc", "memory");
}

// The square, then its reduction.
template <size_t Width>
void square(Limb* out, const Limb* a, const MontgomeryModulus& modulus) {
    Limb sum[2 * Width];
    sum[0] = 0;
    sum[2 * Width - 1] = 0;
    addCrossProducts<Width>(sum, a, std::make_index_sequence<Width - 2>());
    doubleAndAddSquares<Width>(sum, a);
    adxWindowReduce<Width>(out, sum, modulus);
}

#undef ADX_FOLD
#undef ADX_TWO_STORES
#undef ADX_TWO_STEPS

}  // namespace

MontgomeryProduct adxUnrolledMultiply(size_t width) {
    switch (width) {
        case 16:
            return adxWindowMultiply<16>;
        case 24:
            return adxWindowMultiply<24>;
        case 32:
            return adxWindowMultiply<32>;
        case 48:
            return multiply<48>;
        case 64:
            return multiply<64>;
        default:
            return nullptr;
    }
}

MontgomerySquare adxUnrolledSquare(size_t width) {
    switch (width) {
        case 16:
            return adxWindowSquare16;
        case 24:
            return square<24>;
        case 32:
            return square<32>;
        default:
            return nullptr;
    }
}

}  // namespace cryptomodule

#endif
