/*
 * Does arithmetic modulo an odd number in Montgomery form, where a is held as a * R and R is 2^(64
 * * width). Construction fixes the width and the negated inverse first and then R^2, which
 * conversions into that form multiply by. The operations take plain numbers, convert them, work on
 * limbs and hand back plain numbers. Powers with a secret exponent scan a whole table for each
 * window of five bits, while public exponents take a shorter path that branches on their bits. The
 * exponentiation templates accept a Modulus or an IfmaModulus; the two lay out digits differently,
 * so a converted number must stay with the ring that made it.
 */
#include "cryptomodule/bigint/modulus.h"

#include <algorithm>
#include <array>

#include "cryptomodule/bigint/adx_montgomery.h"
#include "cryptomodule/bigint/adx_unrolled.h"
#include "cryptomodule/bigint/ifma_modulus.h"
#include "cryptomodule/bigint/inverse.h"
#include "cryptomodule/core/cpu.h"
#include "cryptomodule/core/error.h"

namespace cryptomodule {
namespace {

// The widths worth unrolling: orders of up to 256 bits, and the primes of an RSA-2048 key. Wider
// ones run faster in loops, whose code stays in the cache.
constexpr size_t kOrderWidth = 4;
constexpr size_t kPrimeWidth = 16;

#if ZEVRA_BIGINT_ADX
// The routines with MULX, ADCX and ADOX beat the column sums from these widths on, and at the
// widths that have an unrolled square.
constexpr size_t kAdxSquareWidth = 20;

bool adxSuits(size_t width, size_t from) {
    return width >= from && cpu().adx;
}

bool adxSquareSuits(size_t width) {
    return cpu().adx && (width >= kAdxSquareWidth || adxUnrolledSquare(width) != nullptr);
}
#endif

// Five bits give 32 table entries, so the table costs 31 products and the chain then needs one
// product for five squarings.
constexpr size_t kWindowBits = 5;
constexpr size_t kTableSize = size_t{1} << kWindowBits;

// Reads every entry of a table of numbers stored one after the other, so that the addresses do
// not tell which one is wanted.
void lookUpPortable(Limb* out, const Limb* table, size_t width, Limb index) {
    // The output starts at zero because matching rows are merged with OR. An index of 32 or more
    // would match no row and leave zero; the callers pass five bits, so theirs is at most 31.
    std::fill_n(out, width, 0);
    for (size_t entry = 0; entry < kTableSize; ++entry) {
        const Mask wanted = maskIfEqual(entry, index);
        const Limb* row = table + entry * width;
        for (size_t i = 0; i < width; ++i) {
            out[i] |= row[i] & wanted;
        }
    }
}

#if defined(__x86_64__)
// The same, four limbs at a time, over the table once for each block of sixteen limbs.
[[gnu::target("avx2")]] void lookUpAvx2(Limb* out, const Limb* table, size_t width, Limb index) {
    // Blocks are counted in vectors: 21 limbs make five vectors, read in one pass of four and one
    // pass of one, and the last limb is left to the scalar loop at the end.
    constexpr size_t kLanes = 4;
    constexpr size_t kBlock = 4;
    __m256i wanted[kTableSize];
    for (size_t entry = 0; entry < kTableSize; ++entry) {
        // The secret index is compared once for each entry here, and the passes below reuse the
        // masks.
        wanted[entry] = _mm256_set1_epi64x(static_cast<long long>(maskIfEqual(entry, index)));
    }
    const size_t vectors = width / kLanes;
    for (size_t first = 0; first < vectors; first += kBlock) {
        const size_t count = std::min(kBlock, vectors - first);
        __m256i limbs[kBlock] = {};
        for (size_t entry = 0; entry < kTableSize; ++entry) {
            const Limb* row = table + entry * width + first * kLanes;
#pragma GCC unroll 4
            // The loop has a constant bound so that it can be unrolled. The test inside depends on
            // the width alone, never on the index.
            for (size_t v = 0; v < kBlock; ++v) {
                if (v < count) {
                    const __m256i value =
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + v * kLanes));
                    limbs[v] = _mm256_or_si256(limbs[v], _mm256_and_si256(value, wanted[entry]));
                }
            }
        }
        for (size_t v = 0; v < count; ++v) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + (first + v) * kLanes), limbs[v]);
        }
    }
    // Limbs beyond the last whole vector are read one by one, since a vector load there would run
    // into the next row, or past the table on the last one.
    for (size_t i = vectors * kLanes; i < width; ++i) {
        Limb limb = 0;
        for (size_t entry = 0; entry < kTableSize; ++entry) {
            limb |= table[entry * width + i] & maskIfEqual(entry, index);
        }
        out[i] = limb;
    }
}
#endif

void lookUp(const Modulus& modulus, Natural& out, const Natural& table, Limb index) {
#if defined(__x86_64__)
    // The AVX2 routine is compiled for that instruction set whatever the build targets, so it may
    // run only after this check.
    if (cpu().avx2) {
        return lookUpAvx2(out.data(), table.data(), modulus.width(), index);
    }
#endif
    lookUpPortable(out.data(), table.data(), modulus.width(), index);
}

#if defined(__x86_64__)
// An overload for the other ring, so that the templates below pick the lookup that fits the layout
// of their table.
void lookUp(const IfmaModulus& modulus, Natural& out, const Natural& table, Limb index) {
    modulus.lookUp(out.data(), table.data(), kTableSize, index);
}
#endif

// The first powers of `base` in Montgomery form.
template <typename Ring>
Natural powerTable(const Ring& modulus, const Natural& base) {
    const size_t width = modulus.width();
    const Natural factor = modulus.toMontgomery(base);
    Natural table = Natural::zeros(kTableSize * width);
    const Natural one = modulus.toMontgomery(1);
    std::copy_n(one.data(), width, table.data());
    // Entry k holds base^k, each made from the one before. Entry 0 is one in Montgomery form,
    // which lets a window of zero be multiplied in like the others.
    for (size_t entry = 1; entry < kTableSize; ++entry) {
        modulus.montgomeryMultiply(table.data() + entry * width, table.data() + (entry - 1) * width,
                                   factor.data());
    }
    return table;
}

// Where the first window of an exponent of this width starts.
size_t topWindow(size_t exponentWidth) {
    // Rounds down to a multiple of five. One limb gives 60, so the top window has four real bits;
    // four limbs give 255 and a single one.
    return exponentWidth * kLimbBits / kWindowBits * kWindowBits;
}

// The run of squarings and products follows from the width of the exponent, not its value: one
// limb takes 60 squarings and 12 products, even if its upper bits are zero. Leading zeros are
// therefore not skipped.
template <typename Ring>
Natural fixedWindowPower(const Ring& modulus, const Natural& base, const Natural& exponent) {
    const Natural table = powerTable(modulus, base);
    Natural result = Natural::zeros(modulus.width());
    Natural factor = Natural::zeros(modulus.width());
    size_t position = topWindow(exponent.width());
    lookUp(modulus, result, table, exponent.bits(position, kWindowBits));
    while (position > 0) {
        position -= kWindowBits;
        lookUp(modulus, factor, table, exponent.bits(position, kWindowBits));
        for (size_t i = 0; i < kWindowBits; ++i) {
            modulus.montgomerySquare(result.data(), result.data());
        }
        // Done for a zero window too, where the factor is one; skipping it would show in the
        // timing.
        modulus.montgomeryMultiply(result.data(), result.data(), factor.data());
    }
    result = modulus.fromMontgomery(std::move(result));
    // Comes after the last step that handles secrets, as anything computed later could leave new
    // traces on the stack.
    wipeStack();
    return result;
}

#if defined(__x86_64__)
using Pair = std::array<Natural, 2>;

// out := out * by, in each of the two rings.
void multiplyBoth(const IfmaModulus& first, const IfmaModulus& second, Pair& out, const Pair& by) {
    // The output is also an input, and when squaring all three are the same number, so the paired
    // routine has to allow that overlap.
    IfmaModulus::multiplyPair(first, out[0].data(), out[0].data(), by[0].data(), second,
                              out[1].data(), out[1].data(), by[1].data());
}

// The tables of powerTable(), of each base in its ring.
Pair powerTables(const IfmaModulus& first, const IfmaModulus& second, const Pair& bases) {
    const IfmaModulus* const moduli[] = {&first, &second};
    Pair factors;
    Pair powers;
    Pair tables;
    for (size_t k = 0; k < 2; ++k) {
        factors[k] = moduli[k]->toMontgomery(bases[k]);
        powers[k] = moduli[k]->toMontgomery(1);
        tables[k] = Natural::zeros(kTableSize * moduli[k]->width());
    }
    for (size_t entry = 0; entry < kTableSize; ++entry) {
        for (size_t k = 0; k < 2; ++k) {
            const size_t width = moduli[k]->width();
            std::copy_n(powers[k].data(), width, tables[k].data() + entry * width);
        }
        // The product after the last entry would have no place in the table, so it is left out.
        if (entry + 1 < kTableSize) {
            multiplyBoth(first, second, powers, factors);
        }
    }
    return tables;
}

// Both powers in one chain of paired products, over the windows of the wider exponent.
Pair fixedWindowPowers(const IfmaModulus& first, const IfmaModulus& second, const Pair& bases,
                       const Pair& exponents) {
    const IfmaModulus* const moduli[] = {&first, &second};
    const Pair tables = powerTables(first, second, bases);
    Pair results;
    Pair factors;
    // Both exponents share one position. Above its own top the narrower one must read as zero
    // bits; those pick entry 0, and its result stays one until its real windows begin.
    size_t position = topWindow(std::max(exponents[0].width(), exponents[1].width()));
    for (size_t k = 0; k < 2; ++k) {
        results[k] = Natural::zeros(moduli[k]->width());
        factors[k] = Natural::zeros(moduli[k]->width());
        lookUp(*moduli[k], results[k], tables[k], exponents[k].bits(position, kWindowBits));
    }
    while (position > 0) {
        position -= kWindowBits;
        for (size_t k = 0; k < 2; ++k) {
            lookUp(*moduli[k], factors[k], tables[k], exponents[k].bits(position, kWindowBits));
        }
        for (size_t i = 0; i < kWindowBits; ++i) {
            multiplyBoth(first, second, results, results);
        }
        multiplyBoth(first, second, results, factors);
    }
    for (size_t k = 0; k < 2; ++k) {
        results[k] = moduli[k]->fromMontgomery(std::move(results[k]));
    }
    wipeStack();
    return results;
}
#endif

// Left to right, one bit at a time, for an exponent that is no secret and is not zero.
template <typename Ring>
Natural squareAndMultiply(const Ring& modulus, const Natural& base, const Natural& exponent) {
    const Natural factor = modulus.toMontgomery(base);
    Natural result = factor;
    // The top bit is used up by starting from the base, so the loop begins one below it. For 5,
    // binary 101, it squares, squares again and multiplies, giving base^5. A zero exponent would
    // wrap the start around, hence the caller's check.
    for (size_t i = exponent.bitLength() - 1; i-- > 0;) {
        modulus.montgomerySquare(result.data(), result.data());
        if (exponent.bit(i)) {
            modulus.montgomeryMultiply(result.data(), result.data(), factor.data());
        }
    }
    return modulus.fromMontgomery(std::move(result));
}

}  // namespace

// Treats the modulus as secret unless ofPublic() is used. A larger minimum width pads the value
// with zero limbs, which also makes R larger.
Modulus::Modulus(const Natural& value, size_t minimumWidth)
    : Modulus(value, minimumWidth, Secrecy::Secret) {}

Modulus Modulus::ofPublic(const Natural& value) {
    return {value, 0, Secrecy::Public};
}

// The initialiser of the value reads the bit length, so that member has to be declared first. The
// negated inverse exists only for an odd number, which the body then requires.
Modulus::Modulus(const Natural& value, size_t minimumWidth, Secrecy secrecy)
    : bitLength_(value.bitLength()),
      secrecy_(secrecy),
      value_(value.resized(std::max(limbsForBits(bitLength_), minimumWidth))),
      negatedInverse_(0 - invertLimb(value.limb(0))) {
    require(bitLength_ > 1 && width() <= kMaxModulusWidth && reveal(value.bit(0)));
    // One long division costs about as much as one of the six squarings, but takes variable time.
    rSquared_ = secrecy == Secrecy::Public
                    ? (Natural::powerOfTwo(2 * kLimbBits * width()) % value_).resized(width())
                    : computeRSquared();
#if defined(__x86_64__)
    // Done last, because it is handed this object and so needs the other members in place.
    if (secrecy == Secrecy::Public && IfmaModulus::suits(*this)) {
        digitRSquared_ = IfmaModulus::digitRSquared(*this);
    }
#endif
}

// Doubles up to 2^width in Montgomery form; six squarings make that 2^(64 * width), which is R.
Natural Modulus::computeRSquared() const {
    // The top bit alone is below an odd modulus above one, so doubling can start there without a
    // reduction. For four limbs it doubles up to 2^260, which is 2^4 in Montgomery form, and six
    // squarings raise that to 2^256. Only the value and the negated inverse are needed, as R^2 is
    // not known yet.
    Natural result = Natural::powerOfTwo(bitLength_ - 1).resized(width());
    for (size_t exponent = bitLength_ - 1; exponent < (kLimbBits + 1) * width(); ++exponent) {
        addModulo(result.data(), result.data(), result.data(), value_.data(), width());
    }
    for (size_t factor = 1; factor < kLimbBits; factor *= 2) {
        montgomerySquare(result.data(), result.data());
    }
    return result;
}

// Callers pass the same array as output and input, so each routine chosen here must allow it. The
// choice rests on the width and the processor, not on the numbers.
void Modulus::montgomeryMultiply(Limb* out, const Limb* a, const Limb* b) const {
#if ZEVRA_BIGINT_ADX
    if (adxSuits(width(), kAdxMinimumWidth)) {
        return adxMontgomeryMultiply(out, a, b, montgomery());
    }
#endif
    switch (width()) {
        case kOrderWidth:
            return Montgomery<kOrderWidth>::multiply(out, a, b, montgomery());
        case kPrimeWidth:
            return Montgomery<kPrimeWidth>::multiply(out, a, b, montgomery());
        default:
            return Montgomery<kAnyWidth>::multiply(out, a, b, montgomery());
    }
}

void Modulus::montgomerySquare(Limb* out, const Limb* a) const {
#if ZEVRA_BIGINT_ADX
    if (adxSquareSuits(width())) {
        return adxMontgomerySquare(out, a, montgomery());
    }
#endif
    switch (width()) {
        case kOrderWidth:
            return Montgomery<kOrderWidth>::square(out, a, montgomery());
        case kPrimeWidth:
            return Montgomery<kPrimeWidth>::square(out, a, montgomery());
        default:
            return Montgomery<kAnyWidth>::square(out, a, montgomery());
    }
}

// Horner's rule over pieces of the modulus's width, which needs no division.
Natural Modulus::toMontgomery(const Natural& a) const {
    // With a = a1 * R + a0, the first round gives a1 * R and shifts it up by another R, and the
    // second adds a0 * R. A number without limbs has no pieces and gives zero.
    const size_t pieces = (a.width() + width() - 1) / width();
    Natural padded = a.resized(pieces * width());
    Natural result = Natural::zeros(width());
    for (size_t i = pieces; i-- > 0;) {
        Limb* piece = padded.data() + i * width();
        // The piece may exceed the modulus. R^2 is reduced, so the product is still below R times
        // the modulus, as Montgomery reduction needs.
        montgomeryMultiply(piece, piece, rSquared_.data());
        addModulo(result.data(), result.data(), piece, value_.data(), width());
        if (i > 0) {
            montgomeryMultiply(result.data(), result.data(), rSquared_.data());
        }
    }
    return result;
}

Natural Modulus::fromMontgomery(Natural a) const {
    // Multiplying by a plain one leaves just the division by R.
    montgomeryMultiply(a.data(), a.data(), Natural(1).resized(width()).data());
    return a;
}

Natural Modulus::reduce(const Natural& a) const {
    return fromMontgomery(toMontgomery(a));
}

Natural Modulus::add(const Natural& a, const Natural& b) const {
    // Converting also reduces, so the operands may be of any size; addModulo() needs both below
    // the modulus.
    Natural sum = toMontgomery(a);
    addModulo(sum.data(), sum.data(), toMontgomery(b).data(), value_.data(), width());
    return fromMontgomery(std::move(sum));
}

Natural Modulus::subtract(const Natural& a, const Natural& b) const {
    Natural difference = toMontgomery(a);
    subtractModulo(difference.data(), difference.data(), toMontgomery(b).data(), value_.data(),
                   width());
    return fromMontgomery(std::move(difference));
}

Natural Modulus::multiply(const Natural& a, const Natural& b) const {
    Natural product = toMontgomery(a);
    // One factor in Montgomery form and one plain make the R cancel, so the product needs no
    // conversion back. The plain factor only has to fit the width, not be below the modulus.
    const Natural factor = b.width() > width() ? reduce(b) : b.resized(width());
    montgomeryMultiply(product.data(), product.data(), factor.data());
    return product;
}

Natural Modulus::power(const Natural& base, const Natural& exponent) const {
#if defined(__x86_64__)
    if (IfmaModulus::suits(*this)) {
        return fixedWindowPower(IfmaModulus(*this), base, exponent);
    }
#endif
    return fixedWindowPower(*this, base, exponent);
}

Natural Modulus::publicPower(const Natural& base, const Natural& exponent) const {
    // The loop cannot start from an exponent without bits. The result is one, for a base of zero
    // as well.
    if (exponent.bitLength() == 0) {
        return reduce(1);
    }
#if defined(__x86_64__)
    if (IfmaModulus::suits(*this)) {
        return squareAndMultiply(
            secrecy_ == Secrecy::Public ? IfmaModulus::ofPublic(*this) : IfmaModulus(*this), base,
            exponent);
    }
#endif
    return squareAndMultiply(*this, base, exponent);
}

std::array<Natural, 2> Modulus::powers(const Modulus& first, const Modulus& second,
                                       const std::array<Natural, 2>& bases,
                                       const std::array<Natural, 2>& exponents) {
#if defined(__x86_64__)
    if (IfmaModulus::suits(first) && IfmaModulus::suits(second)) {
        const IfmaModulus firstRing(first);
        const IfmaModulus secondRing(second);
        // The paired loop needs equal digit counts. Otherwise the two powers are computed one
        // after the other, with the same results.
        if (firstRing.pairs(secondRing)) {
            return fixedWindowPowers(firstRing, secondRing, bases, exponents);
        }
    }
#endif
    return {first.power(bases[0], exponents[0]), second.power(bases[1], exponents[1])};
}

std::optional<Natural> Modulus::inverse(const Natural& a) const {
    // The inversion expects a value below the modulus, hence the reduction. Zero, or a value that
    // shares a factor with the modulus, gives no result.
    return invertModuloOdd(reduce(a), value_, bitLength_);
}

// Must stay a real call: its array then lies where earlier callees of the same caller had their
// frames. It reaches 16 KiB deep and does not touch the caller's own variables.
[[gnu::noinline]] void wipeStack() {
    uint8_t area[16 * 1024];
    wipe(area, sizeof area);
}

}  // namespace cryptomodule
