/*
 * Finds a candidate root by a single power or by Cipolla's method, and squares it to check before
 * returning it. That last check, not the search, rejects values without a root and wrong results
 * from composite moduli.
 */
#include "cryptomodule/bigint/square_root.h"

#include "cryptomodule/bigint/modulus.h"

namespace cryptomodule {
namespace {

// Each attempt succeeds about every other time.
constexpr Limb kMaxAttempts = 128;

// Cipolla's method: the rational part of (t + sqrt(nonSquare))^((p + 1) / 2).
Natural cipollaPower(const Natural& t, const Natural& nonSquare, const Modulus& p) {
    const Natural exponent = (p.value() + 1) >> 1;
    Natural x = 1;
    Natural y = 0;
    for (size_t i = exponent.bitLength(); i-- > 0;) {
        // Squaring x + y * sqrt(n) gives x^2 + y^2 * n and 2xy, so the cross product is taken
        // before x changes.
        const Natural cross = p.multiply(x, y);
        x = p.reduce(x * x + y * y * nonSquare);
        y = p.add(cross, cross);
        if (exponent.bit(i)) {
            // Multiplies by t + sqrt(n); both new parts need the old x and y.
            const Natural nextY = p.reduce(x + y * t);
            x = p.reduce(x * t + y * nonSquare);
            y = nextY;
        }
    }
    return x;
}

std::optional<Natural> candidateRoot(const Natural& value, const Modulus& p) {
    // For p = 3 modulo 4 the root is value^((p + 1) / 4): with p = 7 and value 2, 2^2 = 4 and 16 =
    // 2 modulo 7.
    if (p.value().bit(1)) {
        return p.power(value, (p.value() + 1) >> 2);
    }
    const Natural minusOne = p.value() - 1;
    for (Limb t = 0; t < kMaxAttempts; ++t) {
        const Natural difference = p.subtract(t * t, value);
        if (difference == 0) {
            return p.reduce(t);
        }
        // Euler's criterion: for a prime this power is 1 for squares and p - 1 for non-squares.
        // Cipolla's method needs a non-square t^2 - value.
        const Natural symbol = p.power(difference, minusOne >> 1);
        if (symbol == minusOne) {
            return cipollaPower(t, difference, p);
        }
        if (symbol != 1) {
            break;  // The modulus is composite.
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<Natural> squareRoot(const Natural& value, const Natural& prime) {
    if (!prime.bit(0) || prime == 1) {
        return std::nullopt;
    }
    const Modulus p(prime);
    std::optional<Natural> root = candidateRoot(value, p);
    if (root && p.multiply(*root, *root) == p.reduce(value)) {
        return root;
    }
    return std::nullopt;
}

}  // namespace cryptomodule
