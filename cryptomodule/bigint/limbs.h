// Arithmetic on arrays of 64-bit limbs, least significant first. No branch or address in this
// file depends on a limb's value; a truth value is a mask of all ones or all zeros.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// Always, so that the module is the same whatever the machine had installed when it was built.
#include <valgrind/memcheck.h>

namespace cryptomodule {

using Limb = uint64_t;
using Mask = Limb;
__extension__ using DoubleLimb = unsigned __int128;

inline constexpr size_t kLimbBits = 64;
inline constexpr size_t kLimbBytes = 8;

constexpr size_t limbsForBits(size_t bits) {
    return (bits + kLimbBits - 1) / kLimbBits;
}

// Declares that a value computed from secrets is public, so that the constant-time check under
// valgrind lets code branch on it. Outside valgrind this does nothing.
template <typename T>
T reveal(T value) {
    VALGRIND_MAKE_MEM_DEFINED(&value, sizeof value);
    return value;
}

inline bool revealed(Mask mask) {
    return reveal(mask) != 0;
}

inline Mask maskFromBit(Limb bit) {
    Mask mask = 0 - bit;
    asm("" : "+r"(mask));  // Keeps the optimiser from turning the mask back into a branch.
    return mask;
}

inline Mask maskIfZero(Limb value) {
    return maskFromBit((~value & (value - 1)) >> (kLimbBits - 1));
}

inline Mask maskIfEqual(Limb a, Limb b) {
    return maskIfZero(a ^ b);
}

inline Limb select(Mask mask, Limb ifSet, Limb otherwise) {
    return otherwise ^ (mask & (ifSet ^ otherwise));
}

using Carry = unsigned char;

inline Limb addWithCarry(Limb a, Limb b, Carry& carry) {
#if defined(__x86_64__)
    unsigned long long sum = 0;
    carry = _addcarry_u64(carry, a, b, &sum);
#else
    const DoubleLimb sum = DoubleLimb{a} + b + carry;
    carry = static_cast<Carry>(sum >> kLimbBits);
#endif
    return static_cast<Limb>(sum);
}

inline Limb subtractWithBorrow(Limb a, Limb b, Carry& borrow) {
#if defined(__x86_64__)
    unsigned long long difference = 0;
    borrow = _subborrow_u64(borrow, a, b, &difference);
#else
    const DoubleLimb difference = DoubleLimb{a} - b - borrow;
    borrow = static_cast<Carry>(difference >> kLimbBits) & 1;
#endif
    return static_cast<Limb>(difference);
}

inline Limb addLimbs(Limb* out, const Limb* a, const Limb* b, size_t count) {
    Carry carry = 0;
#pragma GCC unroll 4
    for (size_t i = 0; i < count; ++i) {
        out[i] = addWithCarry(a[i], b[i], carry);
    }
    return carry;
}

inline Limb subtractLimbs(Limb* out, const Limb* a, const Limb* b, size_t count) {
    Carry borrow = 0;
#pragma GCC unroll 4
    for (size_t i = 0; i < count; ++i) {
        out[i] = subtractWithBorrow(a[i], b[i], borrow);
    }
    return borrow;
}

inline void addLimbsIf(Mask mask, Limb* value, const Limb* addend, size_t count) {
    Carry carry = 0;
#pragma GCC unroll 4
    for (size_t i = 0; i < count; ++i) {
        value[i] = addWithCarry(value[i], addend[i] & mask, carry);
    }
}

inline void copyLimbsIf(Mask mask, Limb* out, const Limb* in, size_t count) {
#pragma GCC unroll 4
    for (size_t i = 0; i < count; ++i) {
        out[i] = select(mask, in[i], out[i]);
    }
}

inline Mask maskIfAllZero(const Limb* value, size_t count) {
    Limb bits = 0;
    for (size_t i = 0; i < count; ++i) {
        bits |= value[i];
    }
    return maskIfZero(bits);
}

// Brings `value`, which with `carry` above its top limb is below twice the modulus, below it.
inline void reduceOnce(Limb* value, Limb carry, const Limb* modulus, size_t count) {
    const Limb borrow = subtractLimbs(value, value, modulus, count);
    addLimbsIf(maskFromBit(borrow & ~carry), value, modulus, count);
}

inline void addModulo(Limb* out, const Limb* a, const Limb* b, const Limb* modulus, size_t count) {
    reduceOnce(out, addLimbs(out, a, b, count), modulus, count);
}

inline void subtractModulo(Limb* out, const Limb* a, const Limb* b, const Limb* modulus,
                           size_t count) {
    addLimbsIf(maskFromBit(subtractLimbs(out, a, b, count)), out, modulus, count);
}

// The inverse of an odd limb modulo 2^64. Each Newton step doubles the number of correct bits.
inline Limb invertLimb(Limb odd) {
    Limb inverse = odd;
    for (size_t correctBits = 3; correctBits < kLimbBits; correctBits *= 2) {
        inverse *= 2 - odd * inverse;
    }
    return inverse;
}

}  // namespace cryptomodule
