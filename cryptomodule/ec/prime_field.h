// GF(p) with elements in Montgomery form, in constant time: one class with unrolled arithmetic
// on the stack for primes of up to 256 bits, and one for any size.
#pragma once

#include <algorithm>
#include <array>

#include "cryptomodule/bigint/modulus.h"

namespace cryptomodule::ec {

class NarrowPrimeField {
public:
    static constexpr size_t kWidth = 4;
    using Element = std::array<Limb, kWidth>;

    explicit NarrowPrimeField(const Natural& prime)
        : modulus_(prime, kWidth), prime_(narrow(modulus_.value())) {}

    const Modulus& modulus() const { return modulus_; }
    static constexpr size_t width() { return kWidth; }

    Element element(const Natural& value) const { return narrow(modulus_.toMontgomery(value)); }

    Natural value(const Element& a) const {
        Natural wide = Natural::zeros(kWidth);
        std::ranges::copy(a, wide.data());
        return modulus_.fromMontgomery(std::move(wide));
    }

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

private:
    static Element narrow(const Natural& a) { return {a.limb(0), a.limb(1), a.limb(2), a.limb(3)}; }

    Modulus modulus_;
    Element prime_;
};

class WidePrimeField {
public:
    using Element = Natural;

    explicit WidePrimeField(const Natural& prime) : modulus_(prime) {}

    const Modulus& modulus() const { return modulus_; }
    size_t width() const { return modulus_.width(); }

    Element element(const Natural& value) const { return modulus_.toMontgomery(value); }
    Natural value(const Element& a) const { return modulus_.fromMontgomery(a); }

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

private:
    Modulus modulus_;
};

}  // namespace cryptomodule::ec
