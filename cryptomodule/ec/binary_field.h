// GF(2^m) in polynomial basis: bit i of an element is the coefficient of x^i. Operands need not
// be reduced; results are, and have the field's width.
#pragma once

#include <optional>
#include <vector>

#include "cryptomodule/bigint/natural.h"

namespace cryptomodule::ec {

class BinaryField {
public:
    // Throws the invalid-parameter error for a degree outside 2 to 4096, or for a polynomial that
    // is neither a trinomial nor a pentanomial.
    explicit BinaryField(const Natural& polynomial);

    size_t degree() const { return exponents_.front(); }
    size_t width() const { return limbsForBits(degree()); }

    // The sum is as wide as the wider operand, and reduced if both are.
    static Natural add(const Natural& a, const Natural& b);

    Natural reduce(Natural a) const;
    Natural multiply(const Natural& a, const Natural& b) const;
    Natural square(const Natural& a) const { return multiply(a, a); }
    Natural squareRoot(const Natural& a) const;

    // Zero for zero.
    Natural inverse(const Natural& a) const;

    // A z with z^2 + z = beta, if there is one; the other is z + 1. Not in constant time.
    std::optional<Natural> solveQuadratic(const Natural& beta) const;

private:
    std::vector<size_t> exponents_;  // Of the polynomial's terms, descending.
};

}  // namespace cryptomodule::ec
