// GF(p) with elements in Montgomery form, in constant time: one class with unrolled arithmetic
// on the stack for primes of a fixed number of limbs, and one for any size. Inversion reveals
// only whether the element is zero, whose inverse is taken to be zero.
#pragma once

#include <algorithm>
#include <array>

#include "cryptomodule/bigint/modulus.h"

namespace cryptomodule::ec {

// Elements hold value * R modulo the prime, where R is 2 to the number of bits in Width limbs.
// Numbers enter through element() and leave through value(); limbs of a plain number must not be
// mixed in. Width must be large enough for the prime.
template <size_t Width>
class FixedPrimeField {
public:
    static constexpr size_t kWidth = Width;
    using Element = std::array<Limb, kWidth>;

    explicit FixedPrimeField(const Natural& prime)
        : modulus_(prime, kWidth), prime_(narrow(modulus_.value())) {}

    const Modulus& modulus() const { return modulus_; }
    static constexpr size_t width() { return kWidth; }

    Element element(const Natural& value) const { return narrow(modulus_.toMontgomery(value)); }

    Natural value(const Element& a) const {
        Natural wide = Natural::zeros(kWidth);
        std::ranges::copy(a, wide.data());
        return modulus_.fromMontgomery(std::move(wide));
    }

    // Needs no Montgomery step, since aR + bR is already (a + b)R.
    Element add(const Element& a, const Element& b) const {
        Element sum;
        addModulo(sum.data(), a.data(), b.data(), prime_.data(), kWidth);
        return sum;
    }

    Element subtract(const Element& a, const Element& b) const {
        Element difference;
        subtractModulo(difference.data(), a.data(), b.data(), prime_.data(), kWidth);
        return difference;
    }

    // The plain product of aR and bR would carry R twice; Montgomery multiplication divides one
    // out and leaves abR.
    Element multiply(const Element& a, const Element& b) const {
        Element product;
        Montgomery<kWidth>::multiply(product.data(), a.data(), b.data(), modulus_.montgomery());
        return product;
    }

    Element square(const Element& a) const {
        Element product;
        Montgomery<kWidth>::square(product.data(), a.data(), modulus_.montgomery());
        return product;
    }

    // Goes from aR to a, inverts that as an ordinary number, and converts the result back to
    // Montgomery form. An absent inverse becomes all zero limbs.
    Element invert(const Element& a) const {
        const std::optional<Natural> inverse = modulus_.inverse(value(a));
        return inverse ? element(*inverse) : Element{};
    }

private:
    // Copies exactly kWidth limbs and drops higher ones without notice, so the argument must fit.
    static Element narrow(const Natural& a) {
        Element limbs;
        for (size_t i = 0; i < kWidth; ++i) {
            limbs[i] = a.limb(i);
        }
        return limbs;
    }

    // Must stay declared before prime_, whose initializer reads it.
    Modulus modulus_;
    Element prime_;
};

// Takes its width from the prime at run time. The arithmetic works through raw limb pointers for
// width() limbs, so each element must have that many, leading zeros included.
class WidePrimeField {
public:
    using Element = Natural;

    explicit WidePrimeField(const Natural& prime) : modulus_(prime) {}

    const Modulus& modulus() const { return modulus_; }
    size_t width() const { return modulus_.width(); }

    Element element(const Natural& value) const { return modulus_.toMontgomery(value); }
    Natural value(const Element& a) const { return modulus_.fromMontgomery(a); }

    // `a` is taken by value and doubles as the result's buffer. The caller's element is untouched,
    // and add(x, x) still reads an unchanged `b`.
    Element add(Element a, const Element& b) const {
        addModulo(a.data(), a.data(), b.data(), modulus_.value().data(), width());
        return a;
    }

    Element subtract(Element a, const Element& b) const {
        subtractModulo(a.data(), a.data(), b.data(), modulus_.value().data(), width());
        return a;
    }

    Element multiply(Element a, const Element& b) const {
        modulus_.montgomeryMultiply(a.data(), a.data(), b.data());
        return a;
    }

    Element square(Element a) const {
        modulus_.montgomerySquare(a.data(), a.data());
        return a;
    }

    Element invert(const Element& a) const {
        const std::optional<Natural> inverse = modulus_.inverse(value(a));
        // A zero of full width, because later arithmetic on it goes through width() limbs.
        return inverse ? element(*inverse) : Natural::zeros(width());
    }

private:
    Modulus modulus_;
};

}  // namespace cryptomodule::ec
