/*
 * Computes in GF(2^m), where addition is XOR and each element is its own negative. multiply
 * collects an unreduced product, one limb of b at a time, through a carry-less routine chosen for
 * the processor, and reduce folds the excess back with the polynomial's exponents. Squares, roots
 * and inverses are all built on these two. solveQuadratic alone needs random elements, and only if
 * its first try fails.
 */
#include "cryptomodule/ec/binary_field.h"

#include <algorithm>

#if defined(__x86_64__)
#include <wmmintrin.h>
#endif

#include "cryptomodule/bigint/random_natural.h"
#include "cryptomodule/core/cpu.h"
#include "cryptomodule/core/error.h"
#include "cryptomodule/ec/curve.h"

namespace cryptomodule::ec {
namespace {

// Each attempt at a quadratic equation succeeds about every other time.
constexpr int kMaxAttempts = 64;

// Both add a * factor, without carries, to out[0 .. a.width()].
void addMultiplePortably(Limb* out, const Natural& a, Limb factor) {
    for (size_t i = 0; i < a.width(); ++i) {
        DoubleLimb product = 0;
        // Takes the factor's bits from the top, with a mask in place of a branch. For a limb of 3
        // and a factor of 3, the product goes from 3 to 6 ^ 3 = 5, that is (x + 1)^2 = x^2 + 1.
        for (size_t bit = kLimbBits; bit-- > 0;) {
            product = product << 1 ^ (a.data()[i] & maskFromBit(factor >> bit & 1));
        }
        out[i] ^= static_cast<Limb>(product);
        // The upper half goes one limb further, so `out` needs a.width() + 1 limbs.
        out[i + 1] ^= static_cast<Limb>(product >> kLimbBits);
    }
}

#if defined(__x86_64__)
[[gnu::target("pclmul")]] void addMultipleWithPclmul(Limb* out, const Natural& a, Limb factor) {
    const __m128i right = _mm_cvtsi64_si128(static_cast<long long>(factor));
    for (size_t i = 0; i < a.width(); ++i) {
        const __m128i left = _mm_cvtsi64_si128(static_cast<long long>(a.data()[i]));
        const __m128i product = _mm_clmulepi64_si128(left, right, 0);
        out[i] ^= static_cast<Limb>(product[0]);
        out[i + 1] ^= static_cast<Limb>(product[1]);
    }
}
#endif

// The return type is deduced, so both routines must keep the same signature.
auto addMultipleRoutine() {
#if defined(__x86_64__)
    if (cpu().pclmul) {
        return &addMultipleWithPclmul;
    }
#endif
    return &addMultiplePortably;
}

}  // namespace

BinaryField::BinaryField(const Natural& polynomial) {
    // Going down from the top puts the degree first and the next exponent second, which degree()
    // and reduce rely on.
    for (size_t exponent = polynomial.bitLength(); exponent-- > 0;) {
        if (polynomial.bit(exponent)) {
            exponents_.push_back(exponent);
        }
    }
    // The fields of the curves are a trinomial's or a pentanomial's; a polynomial of more terms
    // would also make each reduction longer.
    require((exponents_.size() == 3 || exponents_.size() == 5) && degree() >= 2 &&
            degree() <= kMaxFieldBits);
}

Natural BinaryField::add(const Natural& a, const Natural& b) {
    Natural sum = a.resized(std::max(a.width(), b.width()));
    for (size_t i = 0; i < b.width(); ++i) {
        sum.data()[i] ^= b.data()[i];
    }
    return sum;
}

// Cancels the excess from the top, in pieces short enough to land wholly below themselves.
Natural BinaryField::reduce(Natural a) const {
    // A piece no longer than the gap between the two highest exponents cannot land on itself. For
    // x^5 + x^2 + 1 it has at most 3 bits: one at bits 7 to 9 comes back at bits 4 to 6 and 2 to
    // 4.
    const size_t pieceBits = std::min(kLimbBits, degree() - exponents_[1]);
    // The number of turns depends on the operand's width, not its value.
    for (size_t top = a.width() * kLimbBits; top > degree();) {
        const size_t count = std::min(pieceBits, top - degree());
        top -= count;
        const Limb piece = a.bits(top, count);
        for (const size_t exponent : exponents_) {
            // For the highest exponent this hits the piece's own place and clears it.
            a.xorBits(top - degree() + exponent, piece);
        }
    }
    return a.resized(width());
}

Natural BinaryField::multiply(const Natural& a, const Natural& b) const {
    const auto addMultiple = addMultipleRoutine();
    // The last call writes up to limb a.width() + b.width() - 1, the highest one here.
    Natural product = Natural::zeros(a.width() + b.width());
    for (size_t i = 0; i < b.width(); ++i) {
        addMultiple(product.data() + i, a, b.limb(i));
    }
    return reduce(std::move(product));
}

Natural BinaryField::squareRoot(const Natural& a) const {
    Natural root = a;
    // Squaring m times gives back the element, so m - 1 squarings give its root.
    for (size_t i = 1; i < degree(); ++i) {
        root = square(root);
    }
    return root;
}

// a^(2^m - 2)
Natural BinaryField::inverse(const Natural& a) const {
    Natural power = a;
    // Each turn takes the exponent e to 2e + 1. For m = 5 it runs 1, 3, 7, 15, and the last
    // squaring makes 30 = 2^5 - 2.
    for (size_t i = 2; i < degree(); ++i) {
        power = multiply(square(power), a);
    }
    return square(power);
}

// IEEE 1363, A.4.7, which needs a tau of trace 1. For an odd degree, 1 is one.
std::optional<Natural> BinaryField::solveQuadratic(const Natural& beta) const {
    const Natural target = reduce(beta);
    Natural tau = 1;
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        Natural z;
        Natural trace = target;
        for (size_t i = 1; i < degree(); ++i) {
            trace = square(trace);
            // Uses the trace's partial sum after squaring but before the target is added; the
            // order of these three lines matters.
            z = add(square(z), multiply(trace, tau));
            trace = add(trace, target);
        }
        // The finished trace is 0 or 1. At 1 the equation has no solution, so another tau would
        // not help.
        if (trace != 0) {
            break;
        }
        // Fails if tau has trace 0; a random element then takes its place.
        if (add(square(z), z) == target) {
            return z;
        }
        tau = randomBelow(Natural::powerOfTwo(degree()));
    }
    return std::nullopt;
}

}  // namespace cryptomodule::ec
