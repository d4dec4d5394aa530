#include "cryptomodule/bigint/adx_montgomery.h"

#if ZEVRA_BIGINT_ADX

#include <algorithm>

#include "cryptomodule/bigint/adx_unrolled.h"
#include "cryptomodule/bigint/adx_window.h"

namespace cryptomodule {
namespace {

// One step of a row: the product of the limb at `offset` of the factor and %rdx is added to the
// sum's limb there with the CF chain and to the high half of the step before with the OF chain.
// `previous` holds that high half, `next` gets this one.
#define ADX_STEP(offset, previous, next)             \
    "mulxq " #offset "(%[factor]), %[low], %[" #next \
    "]\n\t"                                          \
    "adcxq " #offset                                 \
    "(%[sum]), %[low]\n\t"                           \
    "adoxq %[" #previous                             \
    "], %[low]\n\t"                                  \
    "movq %[low], " #offset "(%[sum])\n\t"

// The steps of a row from the current position of `factor` and `sum`: those that groups of four
// leave over, one at a time, then the groups. The OF carry is taken into the pending high half (a
// high half is at most 2^64 - 2) before each decrement of the counter clears it. Leaves the
// pending high half in `high`, the CF carry, and `sum` at the limb after the last.
#define ADX_ROW \
    "jrcxz 2f\n\t"                      \
    "1:\n\t"                            \
    ADX_STEP(0, high, other)     \
    "movq %[other], %[high]\n\t"        \
    "adoxq %[zero], %[high]\n\t"        \
    "leaq 8(%[factor]), %[factor]\n\t"  \
    "leaq 8(%[sum]), %[sum]\n\t"        \
    "decq %%rcx\n\t"                    \
    "jnz 1b\n\t"                        \
    "2:\n\t"                            \
    "movq %[groups], %%rcx\n\t"         \
    "jrcxz 4f\n\t"                      \
    "3:\n\t"                            \
    ADX_STEP(0, high, other)     \
    ADX_STEP(8, other, high)     \
    ADX_STEP(16, high, other)    \
    ADX_STEP(24, other, high)    \
    "adoxq %[zero], %[high]\n\t"        \
    "leaq 32(%[factor]), %[factor]\n\t" \
    "leaq 32(%[sum]), %[sum]\n\t"       \
    "decq %%rcx\n\t"                    \
    "jnz 3b\n\t"                        \
    "4:\n\t"

#define ADX_OPERANDS                                                                        \
    [sum] "+r"(sum), [factor] "+r"(factor), [groups] "+r"(groups), "+c"(rest), "+d"(digit), \
        [low] "=&r"(low), [high] "=&r"(high), [other] "=&r"(other), [zero] "=&r"(zero)

// sum[0..length + 1] += factor * digit, where the sum is known to stay below 2^(64 * (length + 2)).
inline void addMultiple(Limb* sum, const Limb* factor, Limb digit, size_t length) {
    Limb low;
    Limb high;
    Limb other;
    Limb zero;
    size_t groups = length / 4;
    size_t rest = length % 4;
    asm volatile(
        "xorl %k[zero], %k[zero]\n\t"
        "xorl %k[high], %k[high]\n\t" ADX_ROW
        // sum[length] += high + CF, and its carry into sum[length + 1].
        "adcxq 0(%[sum]), %[high]\n\t"
        "movq %[high], 0(%[sum])\n\t"
        "adcxq 8(%[sum]), %[zero]\n\t"
        "movq %[zero], 8(%[sum])\n\t"
        : ADX_OPERANDS
        :
        : "cc", "memory");
}

// sum[0..width] += modulus * quotient + carry * 2^(64 * width); returns the carry out of
// sum[width], which belongs to sum[width + 1].
inline Limb addModulus(Limb* sum, const Limb* modulus, Limb quotient, size_t width, Limb carry) {
    Limb low;
    Limb high;
    Limb other;
    Limb zero;
    const Limb* factor = modulus;
    Limb digit = quotient;
    size_t groups = width / 4;
    size_t rest = width % 4;
    asm volatile(
        "xorl %k[zero], %k[zero]\n\t"
        "xorl %k[high], %k[high]\n\t" ADX_ROW
        // sum[width] += high + CF + carry; high + CF is at most 2^64 - 1, so the two carries
        // out are never both set.
        "adcxq 0(%[sum]), %[high]\n\t"
        "adoxq %[carry], %[high]\n\t"
        "movq %[high], 0(%[sum])\n\t"
        "movl $0, %k[carry]\n\t"
        "adcxq %[zero], %[carry]\n\t"
        "adoxq %[zero], %[carry]\n\t"
        : ADX_OPERANDS, [carry] "+r"(carry)
        :
        : "cc", "memory");
    return carry;
}

// The rows that add two multiples at once: for each limb of `factor` and of `second`, held in
// registers from r0 up, the product with `digit` goes in first and the product with `quotient`
// after it. Each multiple has its own pending high half, into which its carries are taken at
// the end of a group of limbs: the limbs, a multiple of them and a high half sum to no more
// than one limb above them. Groups of four follow the limbs that they leave over, and each
// result is stored at its limb's offset plus `shift`.
#define ADX_PAIR_FIRST(index, offset, previous, next)        \
    "mulxq " #offset "(%[factor]), %[r" #index "], %[" #next \
    "]\n\t"                                                  \
    "adcxq " #offset "(%[sum]), %[r" #index                  \
    "]\n\t"                                                  \
    "adoxq %[" #previous "], %[r" #index "]\n\t"
#define ADX_PAIR_SECOND(index, offset, previous, next) \
    "mulxq " #offset "(%[second]), %[low], %[" #next   \
    "]\n\t"                                            \
    "adcxq %[low], %[r" #index                         \
    "]\n\t"                                            \
    "adoxq %[" #previous "], %[r" #index "]\n\t"
#define ADX_FOLD(high)        \
    "adcxq %[zero], %[" #high \
    "]\n\t"                   \
    "adoxq %[zero], %[" #high "]\n\t"
#define ADX_PAIR_ROW(shift) \
    "xorl %k[firstHigh], %k[firstHigh]\n\t"                       \
    "xorl %k[secondHigh], %k[secondHigh]\n\t"                     \
    "cmpq $0, %[rest]\n\t" /* Leaves CF and OF clear. */          \
    "je 2f\n\t"                                                   \
    "1:\n\t"                                                      \
    "movq %[digit], %%rdx\n\t"                                    \
    ADX_PAIR_FIRST(0, 0, firstHigh, high)                         \
    "movq %[high], %[firstHigh]\n\t"                              \
    ADX_FOLD(firstHigh)                                           \
    "movq %[quotient], %%rdx\n\t"                                 \
    ADX_PAIR_SECOND(0, 0, secondHigh, high)                       \
    "movq %[high], %[secondHigh]\n\t"                             \
    ADX_FOLD(secondHigh)                                          \
    "movq %[r0], " #shift "(%[sum])\n\t"                          \
    "leaq 8(%[factor]), %[factor]\n\t"                            \
    "leaq 8(%[second]), %[second]\n\t"                            \
    "leaq 8(%[sum]), %[sum]\n\t"                                  \
    "decq %[rest]\n\t"                                            \
    "jnz 1b\n\t"                                                  \
    "2:\n\t"                                                      \
    "movq %[digit], %%rdx\n\t"                                    \
    ADX_PAIR_FIRST(0, 0, firstHigh, high)                         \
    ADX_PAIR_FIRST(1, 8, high, firstHigh)                         \
    ADX_PAIR_FIRST(2, 16, firstHigh, high)                        \
    ADX_PAIR_FIRST(3, 24, high, firstHigh)                        \
    ADX_FOLD(firstHigh)                                           \
    "movq %[quotient], %%rdx\n\t"                                 \
    ADX_PAIR_SECOND(0, 0, secondHigh, high)                       \
    ADX_PAIR_SECOND(1, 8, high, secondHigh)                       \
    ADX_PAIR_SECOND(2, 16, secondHigh, high)                      \
    ADX_PAIR_SECOND(3, 24, high, secondHigh)                      \
    ADX_FOLD(secondHigh)                                          \
    "movq %[r0], " #shift "(%[sum])\n\t"                          \
    "movq %[r1], " #shift " + 8(%[sum])\n\t"                      \
    "movq %[r2], " #shift " + 16(%[sum])\n\t"                     \
    "movq %[r3], " #shift " + 24(%[sum])\n\t"                     \
    "leaq 32(%[factor]), %[factor]\n\t"                           \
    "leaq 32(%[second]), %[second]\n\t"                           \
    "leaq 32(%[sum]), %[sum]\n\t"                                 \
    "decq %[groups]\n\t"                                          \
    "jnz 2b\n\t"

#define ADX_PAIR_OPERANDS                                                                       \
    [sum] "+r"(sum), [factor] "+r"(factor), [second] "+r"(second), [rest] "+rm"(rest),          \
        [groups] "+rm"(groups), [r0] "=&r"(r0), [r1] "=&r"(r1), [r2] "=&r"(r2), [r3] "=&r"(r3), \
        [low] "=&r"(low), [high] "=&r"(high), [firstHigh] "=&r"(firstHigh),                     \
        [secondHigh] "=&r"(secondHigh)

#define ADX_PAIR_LOCALS              \
    static constexpr Limb kZero = 0; \
    Limb r0;                         \
    Limb r1;                         \
    Limb r2;                         \
    Limb r3;                         \
    Limb low;                        \
    Limb high;                       \
    Limb firstHigh;                  \
    Limb secondHigh;                 \
    size_t rest = length % 4;        \
    size_t groups = length / 4

// sum := (sum + a * digit + modulus * quotient) / 2^64, for the quotient that makes the division
// exact. The sum has length + 2 limbs and a spare one below, and stays below
// 2^(64 * (length + 1)); a and the modulus have `length` limbs, at least 4.
inline void addRow(Limb* sum, const Limb* a, const Limb* modulus, Limb digit, Limb quotient,
                   size_t length) {
    ADX_PAIR_LOCALS;
    const Limb* factor = a;
    const Limb* second = modulus;
    asm volatile(
        ADX_PAIR_ROW(-8)
        // sum[length - 1] := sum[length] + both highs; sum[length] := sum[length + 1] + carries.
        "movq 0(%[sum]), %[r0]\n\t"
        "movq 8(%[sum]), %[r1]\n\t"
        "addq %[firstHigh], %[r0]\n\t"
        "adcq $0, %[r1]\n\t"
        "addq %[secondHigh], %[r0]\n\t"
        "adcq $0, %[r1]\n\t"
        "movq %[r0], -8(%[sum])\n\t"
        "movq %[r1], 0(%[sum])\n\t"
        "movq $0, 8(%[sum])\n\t"
        : ADX_PAIR_OPERANDS
        : [digit] "m"(digit), [quotient] "m"(quotient), [zero] "m"(kZero)
        : "rdx", "cc", "memory");
}

// sum[0..length + 1] += first * digit + second * quotient + carry * 2^(64 * length), where
// first and second have `length` limbs (at least 4); returns the carry out of sum[length + 1].
inline Limb addTwoMultiples(Limb* sum, const Limb* first, const Limb* second, Limb digit,
                            Limb quotient, size_t length, Limb carry) {
    ADX_PAIR_LOCALS;
    const Limb* factor = first;
    asm volatile(
        ADX_PAIR_ROW(0)
        // sum[length] += both high halves and the carry, and the carries into sum[length + 1].
        "xorl %k[r1], %k[r1]\n\t"
        "addq %[firstHigh], %[carry]\n\t"
        "adcq $0, %[r1]\n\t"
        "addq %[secondHigh], %[carry]\n\t"
        "adcq $0, %[r1]\n\t"
        "addq %[carry], 0(%[sum])\n\t"
        "adcq $0, %[r1]\n\t"
        "xorl %k[carry], %k[carry]\n\t"
        "addq %[r1], 8(%[sum])\n\t"
        "adcq $0, %[carry]\n\t"
        : ADX_PAIR_OPERANDS, [carry] "+&r"(carry)
        : [digit] "m"(digit), [quotient] "m"(quotient), [zero] "m"(kZero)
        : "rdx", "cc", "memory");
    return carry;
}

#undef ADX_PAIR_LOCALS
#undef ADX_PAIR_OPERANDS
#undef ADX_PAIR_ROW
#undef ADX_FOLD
#undef ADX_PAIR_SECOND
#undef ADX_PAIR_FIRST

#undef ADX_OPERANDS
#undef ADX_ROW
#undef ADX_STEP

}  // namespace

void adxMontgomeryMultiply(Limb* out, const Limb* a, const Limb* b,
                           const MontgomeryModulus& modulus) {
    const size_t width = modulus.width;
    if (const MontgomeryProduct unrolled = adxUnrolledMultiply(width)) {
        return unrolled(out, a, b, modulus);
    }
    Limb area[kMaxModulusWidth + 3] = {};
    Limb* const sum = area + 1;
    for (size_t i = 0; i < width; ++i) {
        const Limb quotient = (sum[0] + a[0] * b[i]) * modulus.negatedInverse;
        addRow(sum, a, modulus.limbs, b[i], quotient, width);
    }
    // Below twice the modulus.
    std::copy_n(sum, width, out);
    reduceOnce(out, sum[width], modulus.limbs, width);
}

void adxMontgomerySquare(Limb* out, const Limb* a, const MontgomeryModulus& modulus) {
    const size_t width = modulus.width;
    if (const MontgomerySquare unrolled = adxUnrolledSquare(width)) {
        return unrolled(out, a, modulus);
    }
    Limb sum[2 * kMaxModulusWidth + 2] = {};
    // The products of different limbs, once.
    for (size_t i = 0; i + 1 < width; ++i) {
        addMultiple(sum + 2 * i + 1, a + i + 1, a[i], width - 1 - i);
    }
    // Twice those, plus the squares of the limbs.
    Carry doubling = 0;
    for (size_t i = 0; i < 2 * width; ++i) {
        sum[i] = addWithCarry(sum[i], sum[i], doubling);
    }
    Carry carry = 0;
    for (size_t i = 0; i < width; ++i) {
        const DoubleLimb square = DoubleLimb{a[i]} * a[i];
        sum[2 * i] = addWithCarry(sum[2 * i], static_cast<Limb>(square), carry);
        sum[2 * i + 1] =
            addWithCarry(sum[2 * i + 1], static_cast<Limb>(square >> kLimbBits), carry);
    }
    if (width % kWindowLimbs == 0) {
        return adxWindowReduceInPlace(out, sum, modulus);
    }
    // Each pair of rows clears the two lowest limbs left, with the second quotient found ahead
    // from the first; the result is the upper half, below twice the modulus.
    const Limb* n = modulus.limbs;
    Limb padded[kMaxModulusWidth + 1];
    Limb shifted[kMaxModulusWidth + 1];
    std::copy_n(n, width, padded);
    padded[width] = 0;
    shifted[0] = 0;
    std::copy_n(n, width, shifted + 1);
    size_t i = 0;
    if (width % 2 != 0) {
        // One row on its own, whose carry runs up through the upper half.
        Carry ripple = 0;
        sum[width + 1] = addWithCarry(
            sum[width + 1], addModulus(sum, n, sum[0] * modulus.negatedInverse, width, 0), ripple);
        for (size_t k = width + 2; k <= 2 * width; ++k) {
            sum[k] = addWithCarry(sum[k], 0, ripple);
        }
        i = 1;
    }
    Limb top = 0;
    for (; i < width; i += 2) {
        const Limb first = sum[i] * modulus.negatedInverse;
        const DoubleLimb low = DoubleLimb{n[0]} * first;
        // sum[i] + the low half of low is 0 or 2^64.
        const Limb lowCarry = (sum[i] | (0 - sum[i])) >> (kLimbBits - 1);
        const Limb next =
            sum[i + 1] + static_cast<Limb>(low >> kLimbBits) + n[1] * first + lowCarry;
        top = addTwoMultiples(sum + i, padded, shifted, first, next * modulus.negatedInverse,
                              width + 1, top);
    }
    // The result is the upper half, below twice the modulus, with its top bit in the limb above.
    std::copy_n(sum + width, width, out);
    reduceOnce(out, sum[2 * width], modulus.limbs, width);
}

}  // namespace cryptomodule

#endif
