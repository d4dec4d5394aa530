// GF(p) for p = 2^256 - 2^224 + 2^192 + 2^96 - 1 in Montgomery form (R = 2^256), in constant
// time. The prime's form makes each step of the reduction one product and a few shifts: with
// q the lowest limb, q * p = q * 2^256 - q * 2^224 + q * 2^192 + q * 2^96 - q, and -1 / p is 1
// modulo 2^64. Products take MULX, ADCX and ADOX where the processor has them, and the same
// reduction otherwise.
#pragma once

#include <array>
#include <span>

#include "cryptomodule/bigint/limbs.h"

namespace cryptomodule::ec::p256 {

using Fe = std::array<Limb, 4>;

inline constexpr Fe kPrime = {0xFFFFFFFFFFFFFFFF, 0x00000000FFFFFFFF, 0, 0xFFFFFFFF00000001};
inline constexpr Fe kOne = {1, 0xFFFFFFFF00000000, 0xFFFFFFFFFFFFFFFF, 0x00000000FFFFFFFE};  // R
inline constexpr Fe kRSquared = {3, 0xFFFFFFFBFFFFFFFF, 0xFFFFFFFFFFFFFFFE, 0x00000004FFFFFFFD};

namespace detail {

// (low + high * 2^256) / 2^256 modulo p, for low and high below p * 2^256 together.
[[gnu::always_inline]] inline Fe reduce(Limb t0, Limb t1, Limb t2, Limb t3, const Fe& high) {
    Limb s[4] = {t0, t1, t2, t3};
    // Each round adds q * p for q = s[0], which clears s[0]: what is left is
    // q * 2^96 + q * p[3] * 2^192 above it.
#pragma GCC unroll 4
    for (int round = 0; round < 4; ++round) {
        const Limb q = s[0];
        DoubleLimb sum = DoubleLimb{s[1]} + (q << 32);
        s[0] = static_cast<Limb>(sum);
        sum = (sum >> kLimbBits) + s[2] + (q >> 32);
        s[1] = static_cast<Limb>(sum);
        // Below 2^128: q * p[3] is below 2^128 - 2^96.
        sum = (sum >> kLimbBits) + s[3] + DoubleLimb{q} * kPrime[3];
        s[2] = static_cast<Limb>(sum);
        s[3] = static_cast<Limb>(sum >> kLimbBits);
    }
    // s is at most p, and high below p.
    Fe out;
    DoubleLimb sum = 0;
    for (int i = 0; i < 4; ++i) {
        sum = (sum >> kLimbBits) + s[i] + high[i];
        out[i] = static_cast<Limb>(sum);
    }
    reduceOnce(out.data(), static_cast<Limb>(sum >> kLimbBits), kPrime.data(), 4);
    return out;
}

inline Fe multiplyPortable(const Fe& a, const Fe& b) {
    Limb t[8] = {};
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
        Limb carry = 0;
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) {
            const DoubleLimb product = DoubleLimb{a[i]} * b[j] + t[i + j] + carry;
            t[i + j] = static_cast<Limb>(product);
            carry = static_cast<Limb>(product >> kLimbBits);
        }
        t[i + 4] = carry;
    }
    return reduce(t[0], t[1], t[2], t[3], {t[4], t[5], t[6], t[7]});
}

inline Fe squarePortable(const Fe& a) {
    Limb t[8] = {};
    // The products of different limbs, once.
#pragma GCC unroll 4
    for (int i = 0; i < 3; ++i) {
        Limb carry = 0;
#pragma GCC unroll 4
        for (int j = i + 1; j < 4; ++j) {
            const DoubleLimb product = DoubleLimb{a[i]} * a[j] + t[i + j] + carry;
            t[i + j] = static_cast<Limb>(product);
            carry = static_cast<Limb>(product >> kLimbBits);
        }
        t[i + 4] = carry;
    }
    // Twice those, plus the squares of the limbs.
    Carry doubling = 0;
    for (int i = 1; i < 8; ++i) {
        t[i] = addWithCarry(t[i], t[i], doubling);
    }
    Carry carry = 0;
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
        const DoubleLimb square = DoubleLimb{a[i]} * a[i];
        t[2 * i] = addWithCarry(t[2 * i], static_cast<Limb>(square), carry);
        t[2 * i + 1] = addWithCarry(t[2 * i + 1], static_cast<Limb>(square >> kLimbBits), carry);
    }
    return reduce(t[0], t[1], t[2], t[3], {t[4], t[5], t[6], t[7]});
}

// The ADX multiplier's assembly needs twelve free registers, which an unoptimised build, with its
// frame pointer and its values kept in memory, cannot give it.
#if defined(__x86_64__) && defined(__OPTIMIZE__)
#define ZEVRA_P256_ADX 1
#else
#define ZEVRA_P256_ADX 0
#endif

#if ZEVRA_P256_ADX
// The reduction of t0 to t7 as in `reduce`, leaving the result in t4 to t7. Each round's q
// is the lowest limb left, and the limbs move down one register name a round.
#define P256_REDUCE_ASM             \
    "movq %[t0], %%rdx\n\t"         \
    "mulxq %[p3], %[lo], %[hi]\n\t" \
    "movq %[t0], %%rax\n\t"         \
    "shlq $32, %%rax\n\t"           \
    "shrq $32, %[t0]\n\t"           \
    "addq %%rax, %[t1]\n\t"         \
    "adcq %[t0], %[t2]\n\t"         \
    "adcq %[lo], %[t3]\n\t"         \
    "adcq $0, %[hi]\n\t"            \
    "movq %[t1], %%rdx\n\t"         \
    "mulxq %[p3], %[lo], %[t0]\n\t" \
    "movq %[t1], %%rax\n\t"         \
    "shlq $32, %%rax\n\t"           \
    "shrq $32, %[t1]\n\t"           \
    "addq %%rax, %[t2]\n\t"         \
    "adcq %[t1], %[t3]\n\t"         \
    "adcq %[lo], %[hi]\n\t"         \
    "adcq $0, %[t0]\n\t"            \
    "movq %[t2], %%rdx\n\t"         \
    "mulxq %[p3], %[lo], %[t1]\n\t" \
    "movq %[t2], %%rax\n\t"         \
    "shlq $32, %%rax\n\t"           \
    "shrq $32, %[t2]\n\t"           \
    "addq %%rax, %[t3]\n\t"         \
    "adcq %[t2], %[hi]\n\t"         \
    "adcq %[lo], %[t0]\n\t"         \
    "adcq $0, %[t1]\n\t"            \
    "movq %[t3], %%rdx\n\t"         \
    "mulxq %[p3], %[lo], %[t2]\n\t" \
    "movq %[t3], %%rax\n\t"         \
    "shlq $32, %%rax\n\t"           \
    "shrq $32, %[t3]\n\t"           \
    "addq %%rax, %[hi]\n\t"         \
    "adcq %[t3], %[t0]\n\t"         \
    "adcq %[lo], %[t1]\n\t"         \
    "adcq $0, %[t2]\n\t"            \
    "xorl %k[t3], %k[t3]\n\t"       \
    "addq %[t4], %[hi]\n\t"         \
    "adcq %[t5], %[t0]\n\t"         \
    "adcq %[t6], %[t1]\n\t"         \
    "adcq %[t7], %[t2]\n\t"         \
    "adcq $0, %[t3]\n\t"            \
    "movq %[hi], %[t4]\n\t"         \
    "movq %[t0], %[t5]\n\t"         \
    "movq %[t1], %[t6]\n\t"         \
    "movq %[t2], %[t7]\n\t"         \
    "movl $0xffffffff, %k[lo]\n\t"  \
    "subq $-1, %[t4]\n\t"           \
    "sbbq %[lo], %[t5]\n\t"         \
    "sbbq $0, %[t6]\n\t"            \
    "sbbq %[p3], %[t7]\n\t"         \
    "sbbq $0, %[t3]\n\t"            \
    "cmovcq %[hi], %[t4]\n\t"       \
    "cmovcq %[t0], %[t5]\n\t"       \
    "cmovcq %[t1], %[t6]\n\t"       \
    "cmovcq %[t2], %[t7]\n\t"

// clang-format off
// Adds rdx * a[i], for `offset` = 8 * i, to the limbs `low` and `high`: the low half on the ADCX
// chain and the high half on the ADOX chain.
#define P256_MULADD_ASM(offset, low, high)       \
    "mulxq " #offset "(%[a]), %[lo], %[hi]\n\t" \
    "adcxq %[lo], %[" #low "]\n\t"              \
    "adoxq %[hi], %[" #high "]\n\t"

// The last product of a row, rdx * a[3], whose high half is the row's new top limb; both chains'
// carries go into it (eax is zero).
#define P256_MULADD_LAST_ASM(low, top)       \
    "mulxq 24(%[a]), %[lo], %[" #top "]\n\t" \
    "adcxq %[lo], %[" #low "]\n\t"           \
    "adoxq %%rax, %[" #top "]\n\t"           \
    "adcxq %%rax, %[" #top "]\n\t"

// One row of a product: b[i] * a, for `offset` = 8 * i, added to the limbs from r0 up.
#define P256_ROW_ASM(offset, r0, r1, r2, r3, r4) \
    "xorl %%eax, %%eax\n\t"                      \
    "movq " #offset "(%[b]), %%rdx\n\t"          \
    P256_MULADD_ASM(0, r0, r1)                   \
    P256_MULADD_ASM(8, r1, r2)                   \
    P256_MULADD_ASM(16, r2, r3)                  \
    P256_MULADD_LAST_ASM(r3, r4)
// clang-format on

// The assembly of `products`, which leave the whole product in t0 to t7, and of its reduction.
// The caller declares t0 to t7, low and high, and finds the result in t4 to t7. The inputs are
// read through pointers and a "memory" clobber: memory operands would each take a register for
// their address, and a build that keeps its frame pointer has too few left.
#define P256_PRODUCT_ASM(products, ...)                                                     \
    asm(products P256_REDUCE_ASM                                                            \
        : [t0] "=&r"(t0), [t1] "=&r"(t1), [t2] "=&r"(t2), [t3] "=&r"(t3), [t4] "=&r"(t4),   \
          [t5] "=&r"(t5), [t6] "=&r"(t6), [t7] "=&r"(t7), [lo] "=&r"(low), [hi] "=&r"(high) \
        : __VA_ARGS__, [p3] "m"(kPrime[3])                                                  \
        : "rax", "rdx", "cc", "memory")

// Rows of products with two carry chains: ADCX for the low halves, ADOX for the high ones.
[[gnu::always_inline]] inline Fe multiplyAdx(const Fe& a, const Fe& b) {
    Limb t0, t1, t2, t3, t4, t5, t6, t7, low, high;
    P256_PRODUCT_ASM(
        "movq 0(%[b]), %%rdx\n\t"
        "mulxq 0(%[a]), %[t0], %[t1]\n\t"
        "mulxq 8(%[a]), %[lo], %[t2]\n\t"
        "addq %[lo], %[t1]\n\t"
        "mulxq 16(%[a]), %[lo], %[t3]\n\t"
        "adcq %[lo], %[t2]\n\t"
        "mulxq 24(%[a]), %[lo], %[t4]\n\t"
        "adcq %[lo], %[t3]\n\t"
        "adcq $0, %[t4]\n\t"
        // Row 1
        P256_ROW_ASM(8, t1, t2, t3, t4, t5)
        // Row 2
        P256_ROW_ASM(16, t2, t3, t4, t5, t6)
        // Row 3
        P256_ROW_ASM(24, t3, t4, t5, t6, t7),
        [a] "r"(a.data()), [b] "r"(b.data()));
    return {t4, t5, t6, t7};
}

[[gnu::always_inline]] inline Fe squareAdx(const Fe& a) {
    Limb t0, t1, t2, t3, t4, t5, t6, t7, low, high;
    P256_PRODUCT_ASM(  // The products of different limbs.
        "movq 0(%[a]), %%rdx\n\t"
        "mulxq 8(%[a]), %[t1], %[t2]\n\t"
        "mulxq 16(%[a]), %[lo], %[t3]\n\t"
        "addq %[lo], %[t2]\n\t"
        "mulxq 24(%[a]), %[lo], %[t4]\n\t"
        "adcq %[lo], %[t3]\n\t"
        "adcq $0, %[t4]\n\t"
        "xorl %%eax, %%eax\n\t"
        "movq 8(%[a]), %%rdx\n\t"
        // a[1] * a[2] and a[1] * a[3]
        P256_MULADD_ASM(16, t3, t4) P256_MULADD_LAST_ASM(t4, t5)
        "movq 16(%[a]), %%rdx\n\t"
        "mulxq 24(%[a]), %[lo], %[t6]\n\t"
        "addq %[lo], %[t5]\n\t"
        "adcq $0, %[t6]\n\t"
        // Twice those.
        "xorl %k[t7], %k[t7]\n\t"
        "addq %[t1], %[t1]\n\t"
        "adcq %[t2], %[t2]\n\t"
        "adcq %[t3], %[t3]\n\t"
        "adcq %[t4], %[t4]\n\t"
        "adcq %[t5], %[t5]\n\t"
        "adcq %[t6], %[t6]\n\t"
        "adcq $0, %[t7]\n\t"
        // Plus the squares.
        "movq 0(%[a]), %%rdx\n\t"
        "mulxq %%rdx, %[t0], %[hi]\n\t"
        "addq %[hi], %[t1]\n\t"
        "movq 8(%[a]), %%rdx\n\t"
        "mulxq %%rdx, %[lo], %[hi]\n\t"
        "adcq %[lo], %[t2]\n\t"
        "adcq %[hi], %[t3]\n\t"
        "movq 16(%[a]), %%rdx\n\t"
        "mulxq %%rdx, %[lo], %[hi]\n\t"
        "adcq %[lo], %[t4]\n\t"
        "adcq %[hi], %[t5]\n\t"
        "movq 24(%[a]), %%rdx\n\t"
        "mulxq %%rdx, %[lo], %[hi]\n\t"
        "adcq %[lo], %[t6]\n\t"
        "adcq %[hi], %[t7]\n\t",
        [a] "r"(a.data()));
    return {t4, t5, t6, t7};
}
#undef P256_PRODUCT_ASM
#undef P256_ROW_ASM
#undef P256_MULADD_LAST_ASM
#undef P256_MULADD_ASM
#undef P256_REDUCE_ASM
#endif

}  // namespace detail

// Sums and differences keep their carries in the flags on x86-64, which the compiler does not.
inline Fe add(const Fe& a, const Fe& b) {
#if defined(__x86_64__)
    Limb r0 = a[0], r1 = a[1], r2 = a[2], r3 = a[3], t0, t1, t2, t3, carry;
    asm("xorl %k[c], %k[c]\n\t"
        "addq 0(%[b]), %[r0]\n\t"
        "adcq 8(%[b]), %[r1]\n\t"
        "adcq 16(%[b]), %[r2]\n\t"
        "adcq 24(%[b]), %[r3]\n\t"
        "adcq $0, %[c]\n\t"
        "movq %[r0], %[t0]\n\t"
        "movq %[r1], %[t1]\n\t"
        "movq %[r2], %[t2]\n\t"
        "movq %[r3], %[t3]\n\t"
        "subq $-1, %[t0]\n\t"
        "sbbq %[p1], %[t1]\n\t"
        "sbbq $0, %[t2]\n\t"
        "sbbq %[p3], %[t3]\n\t"
        "sbbq $0, %[c]\n\t"
        : [r0] "+&r"(r0), [r1] "+&r"(r1), [r2] "+&r"(r2), [r3] "+&r"(r3), [t0] "=&r"(t0),
          [t1] "=&r"(t1), [t2] "=&r"(t2), [t3] "=&r"(t3), [c] "=&r"(carry)
        : [b] "r"(b.data()), "m"(b), [p1] "r"(kPrime[1]), [p3] "m"(kPrime[3])
        : "cc");
    // carry is all ones when the sum was below p.
    return {select(carry, r0, t0), select(carry, r1, t1), select(carry, r2, t2),
            select(carry, r3, t3)};
#else
    Fe sum;
    addModulo(sum.data(), a.data(), b.data(), kPrime.data(), 4);
    return sum;
#endif
}

inline Fe subtract(const Fe& a, const Fe& b) {
#if defined(__x86_64__)
    Limb r0 = a[0], r1 = a[1], r2 = a[2], r3 = a[3], mask, t1, t3;
    asm("subq 0(%[b]), %[r0]\n\t"
        "sbbq 8(%[b]), %[r1]\n\t"
        "sbbq 16(%[b]), %[r2]\n\t"
        "sbbq 24(%[b]), %[r3]\n\t"
        "sbbq %[m], %[m]\n\t"
        // Adds p back when that borrowed.
        "movq %[m], %[t1]\n\t"
        "shrq $32, %[t1]\n\t"
        "movq %[m], %[t3]\n\t"
        "andq %[p3], %[t3]\n\t"
        "addq %[m], %[r0]\n\t"
        "adcq %[t1], %[r1]\n\t"
        "adcq $0, %[r2]\n\t"
        "adcq %[t3], %[r3]\n\t"
        : [r0] "+&r"(r0), [r1] "+&r"(r1), [r2] "+&r"(r2), [r3] "+&r"(r3), [m] "=&r"(mask),
          [t1] "=&r"(t1), [t3] "=&r"(t3)
        : [b] "r"(b.data()), "m"(b), [p3] "m"(kPrime[3])
        : "cc");
    return {r0, r1, r2, r3};
#else
    Fe difference;
    subtractModulo(difference.data(), a.data(), b.data(), kPrime.data(), 4);
    return difference;
#endif
}

inline Fe negate(const Fe& a) {
    return subtract(Fe{}, a);
}

inline Fe twice(const Fe& a) {
    return add(a, a);
}

inline Mask isZero(const Fe& a) {
    return maskIfAllZero(a.data(), 4);
}

inline void copyIf(Mask mask, Fe& out, const Fe& in) {
    copyLimbsIf(mask, out.data(), in.data(), 4);
}

// The two ways to multiply; a group takes one of them as a template argument, so that the choice
// is made once for a whole scalar multiplication.
struct Portable {
    [[gnu::always_inline]] static Fe multiply(const Fe& a, const Fe& b) {
        return detail::multiplyPortable(a, b);
    }
    [[gnu::always_inline]] static Fe square(const Fe& a) { return detail::squarePortable(a); }
};

#if ZEVRA_P256_ADX
struct Adx {
    [[gnu::always_inline]] static Fe multiply(const Fe& a, const Fe& b) {
        return detail::multiplyAdx(a, b);
    }
    [[gnu::always_inline]] static Fe square(const Fe& a) { return detail::squareAdx(a); }
};
#endif

// Each way to multiply that this processor runs, for the tests.
struct Arithmetic {
    const char* name;
    Fe (*multiply)(const Fe&, const Fe&);
    Fe (*square)(const Fe&);
};

std::span<const Arithmetic> arithmetics();

}  // namespace cryptomodule::ec::p256
