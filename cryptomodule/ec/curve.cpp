#include "cryptomodule/ec/curve.h"

#include "cryptomodule/core/error.h"
#include "cryptomodule/ec/binary_group.h"
#include "cryptomodule/ec/named_curves.h"
#include "cryptomodule/ec/prime_group.h"
#include "cryptomodule/ec/scalar_multiplier.h"

namespace cryptomodule::ec {
namespace {

using NarrowMultiplier = ScalarMultiplier<PrimeGroup<NarrowPrimeField>>;

template <typename Work>
Point withMultiplier(const Curve& curve, Work work) {
    const size_t bits = curve.fieldBits();
    require(bits <= kMaxFieldBits);
    if (curve.kind == FieldKind::Binary) {
        return work(ScalarMultiplier<BinaryGroup>(curve));
    }
    if (limbsForBits(bits) <= NarrowPrimeField::kWidth) {
        return work(NarrowMultiplier(curve));
    }
    return work(ScalarMultiplier<PrimeGroup<WidePrimeField>>(curve));
}

// Multiplies the base point of P-256 with a table for each limb of the scalar, which saves three
// quarters of the doublings.
class P256Base {
public:
    P256Base() {
        Point point = domain_.base;
        for (NarrowMultiplier::Table& table : tables_) {
            table = multiplier_.multiplesOf(point);
            const Natural limbWeight[] = {Natural::powerOfTwo(kLimbBits)};
            point = multiplier_.sum<Scalars::Public>(limbWeight, {&table, 1});
        }
    }

    bool serves(const Natural& scalar, const Point& point, const Curve& curve) const {
        return scalar.width() <= tables_.size() && curve == domain_.curve && point == domain_.base;
    }

    Point multiply(const Natural& scalar) const {
        const Natural limbs[] = {scalar.limb(0), scalar.limb(1), scalar.limb(2), scalar.limb(3)};
        return multiplier_.sum<Scalars::Secret>(limbs, tables_);
    }

private:
    Domain domain_ = namedCurves(FieldKind::Prime)[kP256Index].domain();
    NarrowMultiplier multiplier_{domain_.curve};
    std::array<NarrowMultiplier::Table, NarrowPrimeField::kWidth> tables_;
};

}  // namespace

size_t Curve::fieldBits() const {
    const size_t length = modulus.bitLength();
    return kind == FieldKind::Binary && length > 0 ? length - 1 : length;
}

bool isOnCurve(const Point& point, const Curve& curve) {
    const auto& [x, y] = point;
    if (curve.kind == FieldKind::Prime) {
        return y * y % curve.modulus == ((x * x + curve.a) * x + curve.b) % curve.modulus;
    }
    const BinaryField field(curve.modulus);
    const Natural left = field.multiply(y, BinaryField::add(x, y));
    const Natural right = field.multiply(field.square(x), BinaryField::add(x, curve.a));
    return BinaryField::add(left, right) == field.reduce(curve.b);
}

Point negate(const Point& point, const Curve& curve) {
    if (curve.kind == FieldKind::Binary) {
        return {point.x, BinaryField::add(point.x, point.y)};
    }
    return {point.x, (curve.modulus - point.y % curve.modulus) % curve.modulus};
}

Point multiply(const Natural& scalar, const Point& point, const Curve& curve) {
    static const P256Base p256;
    const auto anyPoint = [&](const auto& multiplier) {
        const auto table = multiplier.multiplesOf(point);
        return multiplier.template sum<Scalars::Secret>({&scalar, 1}, {&table, 1});
    };
    Point product =
        p256.serves(scalar, point, curve) ? p256.multiply(scalar) : withMultiplier(curve, anyPoint);
    wipeStack();
    return product;
}

Point sumOfMultiples(const Natural& k, const Point& p, const Natural& l, const Point& q,
                     const Curve& curve) {
    return withMultiplier(curve, [&](const auto& multiplier) {
        const std::array tables{multiplier.multiplesOf(p), multiplier.multiplesOf(q)};
        return multiplier.template sum<Scalars::Public>(std::array{k, l}, tables);
    });
}

}  // namespace cryptomodule::ec
