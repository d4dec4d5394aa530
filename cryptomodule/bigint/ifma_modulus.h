// Montgomery multiplication with AVX-512 IFMA, for the long chains of an exponentiation. Numbers
// are held as 52-bit digits, one to a limb, and stay below twice the modulus. Like the scalar
// code it has no branch or address that depends on a value.
#pragma once

#include "cryptomodule/bigint/modulus.h"

#if defined(__x86_64__)

namespace cryptomodule {

// Has the Montgomery interface of the `Modulus` that it refers to, which must outlive it.
class IfmaModulus {
public:
    // Whether the processor can, and the modulus is of a size that gains from it.
    static bool suits(const Modulus& modulus);

    explicit IfmaModulus(const Modulus& modulus);

    // The same for a modulus that is no secret: converts faster, after a setup whose time
    // depends on the modulus.
    static IfmaModulus ofPublic(const Modulus& modulus);

    // What ofPublic() sets up: R^2 for the digits, which a public modulus keeps.
    static Natural digitRSquared(const Modulus& modulus);

    size_t width() const { return width_; }
    Natural toMontgomery(const Natural& a) const;
    Natural fromMontgomery(Natural a) const;
    void montgomeryMultiply(Limb* out, const Limb* a, const Limb* b) const;
    void montgomerySquare(Limb* out, const Limb* a) const { montgomeryMultiply(out, a, a); }

    // Whether `multiplyPair` takes the two: they have the same number of digits.
    bool pairs(const IfmaModulus& other) const;

    // Two independent products in one loop, faster than one after the other.
    static void multiplyPair(const IfmaModulus& first, Limb* firstOut, const Limb* firstA,
                             const Limb* firstB, const IfmaModulus& second, Limb* secondOut,
                             const Limb* secondA, const Limb* secondB);

    // Copies entry `index` of `entries` numbers of this width, stored one after the other, reading
    // all of them.
    void lookUp(Limb* out, const Limb* table, size_t entries, Limb index) const;

private:
    MontgomeryModulus montgomery() const;
    Natural toDigits(const Natural& a) const;

    const Modulus& modulus_;
    size_t digitCount_;
    size_t width_;  // The digits, rounded up to whole vectors.
    Natural digits_;
    Natural rSquared_;  // 2^(2 * 52 * digits) modulo the modulus, as digits; empty if secret.
};

}  // namespace cryptomodule

#endif
