/*
 * Montgomery arithmetic on 52-bit digits, eight to an AVX-512 vector, with R = 2^(52 *
 * digitCount_) in place of the modulus's own R. toMontgomery cuts a number into digits,
 * montgomeryMultiply and multiplyPair send them through multiplyAny to a kernel of fixed vector
 * count, and fromMontgomery packs them into limbs again. In between, values are only kept below
 * twice the modulus; fromMontgomery makes the final reduction. Digit arrays hold width_ limbs, and
 * those above digitCount_ have to be zero, because the kernels load whole vectors.
 */
#include "cryptomodule/bigint/ifma_modulus.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <type_traits>

#include "cryptomodule/core/cpu.h"

namespace cryptomodule {
namespace {

// The IFMA instructions multiply the low 52 bits of two lanes and add the low or high 52 bits of
// the product to a 64-bit lane. The 12 bits left over absorb carries: a digit gathers four such
// terms a round for at most 80 rounds, which stays below 2^61.
constexpr size_t kDigitBits = 52;
constexpr Limb kDigitMask = (Limb{1} << kDigitBits) - 1;
constexpr size_t kLanes = 8;
constexpr __mmask8 kAllLanes = 0xFF;

// The vectors that moduli of 1024, 2048, 3072 and 4096 bits need.
constexpr size_t kVectorCounts[] = {3, 5, 8, 10};

// The counts must stand in ascending order for the first fit to be the smallest: 40 digits take 5
// vectors, 41 take 8. Zero means that the modulus is too long, from 81 digits up.
size_t vectorsFor(size_t digits) {
    for (const size_t vectors : kVectorCounts) {
        if (digits <= vectors * kLanes) {
            return vectors;
        }
    }
    return 0;
}

// Two spare bits let products stay below twice the modulus without a final subtraction.
size_t digitsFor(const Modulus& modulus) {
    // Rounds up: 2048 bits give 2050 / 52, so 40 digits. R is then above 4n, and for a and b below
    // 2n, (a * b + q * n) / R is below n + n.
    return (modulus.bitLength() + 2 + kDigitBits - 1) / kDigitBits;
}

[[gnu::target("avx512f")]] __m512i excess(__m512i digits) {
    return _mm512_maskz_srli_epi64(kAllLanes, digits, kDigitBits);
}

// Eight lanes of the pair, from lane `First` of the lower one.
template <int First>
[[gnu::target("avx512f")]] __m512i lanesFrom(__m512i upper, __m512i lower) {
    return _mm512_maskz_alignr_epi64(kAllLanes, upper, lower, First);
}

// Moves each digit's excess up once. The single-bit carries that remain ripple through an
// ordinary addition of lane masks.
template <size_t Vectors>
[[gnu::target("avx512f"), gnu::always_inline]] inline void storeNormalised(Limb* out,
                                                                           __m512i* sum) {
    const __m512i mask = _mm512_set1_epi64(kDigitMask);
    __m512i below = _mm512_setzero_si512();
    // A bit for each lane; more than 64 lanes take a double limb.
    using LaneBits = std::conditional_t<Vectors * kLanes <= kLimbBits, Limb, DoubleLimb>;
    LaneBits generates = 0;
    LaneBits propagates = 0;
#pragma GCC unroll 8
    for (size_t v = 0; v < Vectors; ++v) {
        const __m512i own = excess(sum[v]);
        // Each digit is now at most the mask plus a small excess, so no lane can pass on more than
        // a single 1.
        sum[v] = (sum[v] & mask) + lanesFrom<kLanes - 1>(own, below);
        below = own;
        generates |= LaneBits{_mm512_cmpgt_epu64_mask(sum[v], mask)} << kLanes * v;
        propagates |= LaneBits{_mm512_cmpeq_epu64_mask(sum[v], mask)} << kLanes * v;
    }
    // A full lane passes on a carry that reaches it. With generates 0001 and propagates 0110, 0010
    // + 0110 = 1000, and XOR with 0110 gives 1110: lanes 1, 2 and 3 each take a 1.
    const LaneBits carries = ((generates << 1) + propagates) ^ propagates;
#pragma GCC unroll 8
    for (size_t v = 0; v < Vectors; ++v) {
        const auto lanes = static_cast<__mmask8>(carries >> kLanes * v);
        _mm512_storeu_si512(out + kLanes * v, (sum[v] + _mm512_maskz_set1_epi64(lanes, 1)) & mask);
    }
}

[[gnu::target("avx512f")]] __m512i broadcast(Limb value) {
    return _mm512_set1_epi64(static_cast<long long>(value));
}

[[gnu::target("avx512f")]] __m512i broadcastLane(__m512i lanes, Limb lane) {
    return _mm512_maskz_permutexvar_epi64(kAllLanes, broadcast(lane), lanes);
}

// For each digit of b: add its multiple of a, clear the lowest digit with a multiple of the
// modulus, and move down one lane. `next` collects what belongs to the sum after the move. Each
// round waits for the lowest digit, so `lowest` has it sooner, in every lane and with its carry.
// `Count` products of the same number of digits run in one loop, where each fills the other's
// waits.
template <size_t Vectors, size_t Count>
[[gnu::target("avx512f,avx512ifma")]] void multiply(Limb* const* out, const Limb* const* a,
                                                    const Limb* const* b,
                                                    const MontgomeryModulus* modulus) {
    const __m512i zero = _mm512_setzero_si512();
    const size_t width = modulus[0].width;
    __m512i inverse[Count];
    __m512i digit[Count];
    __m512i lowest[Count];
    __m512i sum[Count][Vectors + 1];
#pragma GCC unroll 2
    for (size_t k = 0; k < Count; ++k) {
        inverse[k] = broadcast(modulus[k].negatedInverse);
        digit[k] = broadcast(b[k][0]);
        sum[k][Vectors] = zero;
#pragma GCC unroll 10
        for (size_t v = 0; v < Vectors; ++v) {
            sum[k][v] =
                _mm512_madd52lo_epu64(zero, _mm512_loadu_si512(a[k] + kLanes * v), digit[k]);
        }
        lowest[k] = broadcastLane(sum[k][0], 0);
    }
    for (size_t i = 1; i <= width; ++i) {
#pragma GCC unroll 2
        for (size_t k = 0; k < Count; ++k) {
            const __m512i nextDigit = broadcast(i < width ? b[k][i] : 0);
            // Only the low 52 bits of each factor count, so the inverse modulo 2^64 serves modulo
            // 2^52 as well.
            const __m512i quotient = _mm512_madd52lo_epu64(zero, lowest[k], inverse[k]);
            __m512i next[Vectors];
#pragma GCC unroll 10
            for (size_t v = 0; v < Vectors; ++v) {
                const __m512i ofA = _mm512_loadu_si512(a[k] + kLanes * v);
                const __m512i ofModulus = _mm512_loadu_si512(modulus[k].limbs + kLanes * v);
                next[v] = _mm512_madd52lo_epu64(_mm512_madd52hi_epu64(zero, ofA, digit[k]), ofA,
                                                nextDigit);
                next[v] = _mm512_madd52hi_epu64(next[v], ofModulus, quotient);
                sum[k][v] = _mm512_madd52lo_epu64(sum[k][v], ofModulus, quotient);
            }
            // Adding the modulus's multiple makes the low 52 bits zero, so the carry is lowest /
            // 2^52 rounded up. Low bits of 5 gain 2^52 - 5 and carry 1; low bits of zero give a
            // zero quotient and no extra carry. Adding the mask before the shift does this
            // rounding without waiting for the product.
            lowest[k] = excess(lowest[k] + broadcast(kDigitMask)) + broadcastLane(sum[k][0], 1) +
                        broadcastLane(next[0], 0);
#pragma GCC unroll 10
            for (size_t v = 0; v < Vectors; ++v) {
                sum[k][v] = lanesFrom<1>(sum[k][v + 1], sum[k][v]) + next[v];
            }
            digit[k] = nextDigit;
        }
    }
#pragma GCC unroll 2
    for (size_t k = 0; k < Count; ++k) {
        // Lane 0 of the sum never received the carries of the cleared digits; `lowest` holds them.
        sum[k][0] = _mm512_mask_mov_epi64(sum[k][0], 1, lowest[k]);
        storeNormalised<Vectors>(out[k], sum[k]);
    }
}

template <size_t Count>
void multiplyAny(size_t vectors, Limb* const* out, const Limb* const* a, const Limb* const* b,
                 const MontgomeryModulus* modulus) {
    switch (vectors) {
        case 3:
            return multiply<3, Count>(out, a, b, modulus);
        case 5:
            return multiply<5, Count>(out, a, b, modulus);
        case 8:
            return multiply<8, Count>(out, a, b, modulus);
        default:
            return multiply<10, Count>(out, a, b, modulus);
    }
}

// Reads every entry of the table, so that the addresses do not tell which one is wanted.
template <size_t Vectors>
[[gnu::target("avx512f")]] void selectEntry(Limb* out, const Limb* table, size_t entries,
                                            Limb index) {
    __m512i limbs[Vectors];
#pragma GCC unroll 10
    for (size_t v = 0; v < Vectors; ++v) {
        limbs[v] = _mm512_setzero_si512();
    }
    for (size_t entry = 0; entry < entries; ++entry) {
        const __m512i wanted = broadcast(maskIfEqual(entry, index));
        const Limb* row = table + entry * Vectors * kLanes;
#pragma GCC unroll 10
        for (size_t v = 0; v < Vectors; ++v) {
            limbs[v] |= _mm512_loadu_si512(row + kLanes * v) & wanted;
        }
    }
#pragma GCC unroll 10
    for (size_t v = 0; v < Vectors; ++v) {
        _mm512_storeu_si512(out + kLanes * v, limbs[v]);
    }
}

}  // namespace

// In bits, this admits moduli of 831 to 4158. The constructor does not check, so a modulus has to
// pass here first.
bool IfmaModulus::suits(const Modulus& modulus) {
    const size_t digits = digitsFor(modulus);
    return cpu().ifma && digits > (kVectorCounts[0] - 1) * kLanes && vectorsFor(digits) != 0;
}

IfmaModulus::IfmaModulus(const Modulus& modulus)
    : modulus_(modulus),
      digitCount_(digitsFor(modulus)),
      width_(kLanes * vectorsFor(digitCount_)),
      digits_(toDigits(modulus.value())) {}

IfmaModulus IfmaModulus::ofPublic(const Modulus& modulus) {
    IfmaModulus result(modulus);
    result.rSquared_ =
        modulus.digitRSquared().width() != 0 ? modulus.digitRSquared() : digitRSquared(modulus);
    return result;
}

Natural IfmaModulus::digitRSquared(const Modulus& modulus) {
    const IfmaModulus digits(modulus);
    // From the modulus's own R^2 the division is short, when the digits reach above R.
    const size_t digitBits = digits.digitCount_ * kDigitBits;
    // For 2048 bits, 40 digits make 2080 bits against 2048 in limbs, so R^2 is shifted by 2 * 32 =
    // 64. A modulus of 2050 bits has 2080 against 2112 and takes the other way.
    const size_t limbBits = kLimbBits * modulus.width();
    return digits.toDigits(
        digitBits >= limbBits ? (modulus.rSquared() << 2 * (digitBits - limbBits)) % modulus.value()
                              : Natural::powerOfTwo(2 * digitBits) % modulus.value());
}

// Needs a below 2^(52 * digitCount_); higher bits are dropped. The padding up to width_ stays
// zero.
Natural IfmaModulus::toDigits(const Natural& a) const {
    Natural digits = Natural::zeros(width_);
    for (size_t i = 0; i < digitCount_; ++i) {
        digits.data()[i] = a.bits(i * kDigitBits, kDigitBits);
    }
    return digits;
}

Natural IfmaModulus::toMontgomery(const Natural& a) const {
    if (rSquared_.width() == 0) {
        return toDigits(modulus_.multiply(a, Natural::powerOfTwo(digitCount_ * kDigitBits)));
    }
    // A factor below 2^(52 * digits) keeps the product below the modulus times that power.
    Natural result =
        toDigits(a.width() * kLimbBits > digitCount_ * kDigitBits ? modulus_.reduce(a) : a);
    montgomeryMultiply(result.data(), result.data(), rSquared_.data());
    return result;
}

Natural IfmaModulus::fromMontgomery(Natural a) const {
    // Multiplying by 1 divides by R. For a below 2n the result is at most n, and is n itself when
    // a was n, so one subtraction without a carry ends it.
    montgomeryMultiply(a.data(), a.data(), toDigits(1).data());
    Natural value = Natural::zeros(modulus_.width());
    for (size_t i = 0; i < digitCount_; ++i) {
        // Digits do not overlap, so XOR into zeros just places them. Digit 1 fills bits 52 to 63
        // of limb 0 and 40 bits of limb 1.
        value.xorBits(i * kDigitBits, a.limb(i));
    }
    reduceOnce(value.data(), 0, modulus_.value().data(), value.width());
    return value;
}

MontgomeryModulus IfmaModulus::montgomery() const {
    // The width given is the digit count, not width_: it sets the number of rounds and so R. The
    // result points into digits_ and must not outlive this object.
    return {digits_.data(), digitCount_, modulus_.montgomery().negatedInverse};
}

void IfmaModulus::montgomeryMultiply(Limb* out, const Limb* a, const Limb* b) const {
    const MontgomeryModulus modulus = montgomery();
    multiplyAny<1>(width_ / kLanes, &out, &a, &b, &modulus);
}

bool IfmaModulus::pairs(const IfmaModulus& other) const {
    // Equal vector counts are not enough, as both products run for the first modulus's number of
    // rounds: 39 and 40 digits both take 5 vectors but need different R.
    return digitCount_ == other.digitCount_;
}

void IfmaModulus::multiplyPair(const IfmaModulus& first, Limb* firstOut, const Limb* firstA,
                               const Limb* firstB, const IfmaModulus& second, Limb* secondOut,
                               const Limb* secondA, const Limb* secondB) {
    Limb* const out[] = {firstOut, secondOut};
    const Limb* const a[] = {firstA, secondA};
    const Limb* const b[] = {firstB, secondB};
    const MontgomeryModulus moduli[] = {first.montgomery(), second.montgomery()};
    multiplyAny<2>(first.width_ / kLanes, out, a, b, moduli);
}

// Rows are width_ limbs apart, the size of a digit array, so with 5 vectors entry 3 starts at limb
// 120.
void IfmaModulus::lookUp(Limb* out, const Limb* table, size_t entries, Limb index) const {
    switch (width_ / kLanes) {
        case 3:
            return selectEntry<3>(out, table, entries, index);
        case 5:
            return selectEntry<5>(out, table, entries, index);
        case 8:
            return selectEntry<8>(out, table, entries, index);
        default:
            return selectEntry<10>(out, table, entries, index);
    }
}

}  // namespace cryptomodule

#endif
