// Arithmetic modulo an odd number. Operands may have any width and need not be reduced; results
// are reduced and have the modulus's width. Time and memory accesses depend only on the widths
// and the modulus's bit length, so the modulus itself may be a secret.
#pragma once

#include <array>
#include <optional>

#include "cryptomodule/bigint/montgomery.h"
#include "cryptomodule/bigint/natural.h"

namespace cryptomodule {

class Modulus {
public:
    // Throws the invalid-parameter error unless `value` is odd, above 1 and of at most 8192 bits.
    explicit Modulus(const Natural& value, size_t minimumWidth = 0);

    // The same for a modulus that is no secret, such as an RSA key's n: set up faster, in a time
    // that depends on its value.
    static Modulus ofPublic(const Natural& value);

    const Natural& value() const { return value_; }
    size_t width() const { return value_.width(); }
    size_t bitLength() const { return bitLength_; }

    Natural reduce(const Natural& a) const;
    Natural add(const Natural& a, const Natural& b) const;
    Natural subtract(const Natural& a, const Natural& b) const;
    Natural multiply(const Natural& a, const Natural& b) const;
    Natural power(const Natural& base, const Natural& exponent) const;

    // power() of each base and exponent, by the first and the second modulus: faster than one
    // after the other where the moduli are of a size.
    static std::array<Natural, 2> powers(const Modulus& first, const Modulus& second,
                                         const std::array<Natural, 2>& bases,
                                         const std::array<Natural, 2>& exponents);

    // Faster for a short exponent, which it reveals. The base may be a secret.
    Natural publicPower(const Natural& base, const Natural& exponent) const;

    // Reveals whether there is one.
    std::optional<Natural> inverse(const Natural& a) const;

    // For callers that stay in Montgomery form over a long computation.
    Natural toMontgomery(const Natural& a) const;
    Natural fromMontgomery(Natural a) const;
    void montgomeryMultiply(Limb* out, const Limb* a, const Limb* b) const;
    void montgomerySquare(Limb* out, const Limb* a) const;
    MontgomeryModulus montgomery() const { return {value_.data(), width(), negatedInverse_}; }
    const Natural& rSquared() const { return rSquared_; }  // R^2 modulo the modulus.

    // For a public modulus that the vector code takes: its R^2, in its digits. Otherwise empty.
    const Natural& digitRSquared() const { return digitRSquared_; }

private:
    enum class Secrecy : uint8_t { Secret, Public };

    Modulus(const Natural& value, size_t minimumWidth, Secrecy secrecy);

    Natural computeRSquared() const;

    size_t bitLength_;
    Secrecy secrecy_;
    Natural value_;
    Limb negatedInverse_;
    Natural rSquared_;
    Natural digitRSquared_;
};

// Overwrites the stack below the caller, where the arithmetic leaves intermediate values.
void wipeStack();

}  // namespace cryptomodule
