#include "cryptomodule/ec/curve.h"

#include "cryptomodule/core/error.h"
#include "cryptomodule/ec/binary_group.h"
#include "cryptomodule/ec/prime_group.h"
#include "cryptomodule/ec/scalar_multiplier.h"

namespace cryptomodule::ec {
namespace {

template <typename Group>
Point sumIn(std::span<const Multiple> terms, const Curve& curve) {
    Point sum = ScalarMultiplier<Group>(curve).sum(terms);
    wipeStack();
    return sum;
}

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

Point sumOfMultiples(std::span<const Multiple> terms, const Curve& curve) {
    const size_t bits = curve.fieldBits();
    require(bits <= kMaxFieldBits);
    if (curve.kind == FieldKind::Binary) {
        return sumIn<BinaryGroup>(terms, curve);
    }
    if (limbsForBits(bits) <= NarrowPrimeField::kWidth) {
        return sumIn<PrimeGroup<NarrowPrimeField>>(terms, curve);
    }
    return sumIn<PrimeGroup<WidePrimeField>>(terms, curve);
}

Point multiply(const Natural& scalar, const Point& point, const Curve& curve) {
    const Multiple term{scalar, point};
    return sumOfMultiples({&term, 1}, curve);
}

}  // namespace cryptomodule::ec
