/*
 * Chooses the arithmetic for a curve and multiplies points with it. The base points of P-256 and
 * P-521 have routes of their own, tried first; other work goes through withMultiplier, which
 * builds the multiplier that suits the field and passes it to a callback. multiply handles its
 * scalar as secret outside the P-256 route, whereas the general route of the two-point sums
 * declares the scalars public. Coordinate checks and the curve equation stand apart from the
 * multiplications.
 */
#include "cryptomodule/ec/curve.h"

#include "cryptomodule/core/cpu.h"
#include "cryptomodule/core/error.h"
#include "cryptomodule/ec/binary_group.h"
#include "cryptomodule/ec/named_curves.h"
#include "cryptomodule/ec/p256.h"
#include "cryptomodule/ec/p521_field.h"
#include "cryptomodule/ec/prime_group.h"
#include "cryptomodule/ec/scalar_multiplier.h"

namespace cryptomodule::ec {
namespace {

template <typename Field>
using PrimeMultiplier = ScalarMultiplier<PrimeGroup<Field>>;

// Fields of up to 256 and of up to 384 bits keep their elements on the stack; P-521's prime has a
// field of its own.
template <typename Work>
auto withMultiplier(const Curve& curve, Work work) {
    // `work` is called with a different type on each path, but the return type is deduced once, so
    // it must return the same type for all of them.
    const size_t bits = curve.fieldBits();
    require(bits <= kMaxFieldBits);
    if (curve.kind == FieldKind::Binary) {
        return work(ScalarMultiplier<BinaryGroup>(curve));
    }
    const size_t width = limbsForBits(bits);
    // Smaller fields use the four-limb type too. With 64-bit limbs, a 521-bit prime takes nine
    // limbs, passes both size tests and reaches the test for P-521's prime.
    if (width <= 4) {
        return work(PrimeMultiplier<FixedPrimeField<4>>(curve));
    }
    if (width <= 6) {
        return work(PrimeMultiplier<FixedPrimeField<6>>(curve));
    }
    // Goes by the modulus alone, so any curve over this prime gets the special field, whatever its
    // coefficients.
    if (P521Field<>::serves(curve.modulus)) {
#if ZEVRA_P521_ADX
        // The macro says whether this build contains the routine, cpu() whether the processor can
        // run it; both are needed.
        if (cpu().adx) {
            return work(PrimeMultiplier<P521Field<p521::Adx>>(curve));
        }
#endif
        return work(PrimeMultiplier<P521Field<p521::Portable>>(curve));
    }
    return work(PrimeMultiplier<WidePrimeField>(curve));
}

// Either way of multiplying makes the same elements, and so the same rows.
using P521Rows = PrimeMultiplier<P521Field<>>::Table;

const Domain& p521Domain() {
    // A local static is made by the first call, and only once even if several threads arrive
    // together.
    static const Domain value = namedCurves(FieldKind::Prime)[kP521Index].domain();
    return value;
}

// Made on first use, for scalars of up to nine limbs: 116 rows of 3,672 bytes.
std::span<const P521Rows> p521BaseRows() {
    // Threads that arrive while the table is being built wait for it. It is never changed
    // afterwards, so the returned span stays valid for later calls.
    static const std::vector<P521Rows> rows = [] {
        const Domain& domain = p521Domain();
#if ZEVRA_P521_ADX
        if (cpu().adx) {
            return PrimeMultiplier<P521Field<p521::Adx>>(domain.curve)
                .rowsOf(domain.base, P521Field<>::kWidth);
        }
#endif
        return PrimeMultiplier<P521Field<p521::Portable>>(domain.curve)
            .rowsOf(domain.base, P521Field<>::kWidth);
    }();
    return rows;
}

bool servesP521Base(const Curve& curve, const Point& base, const Natural& scalar) {
    // The width goes first because the rows cover only that many limbs, and a wider scalar is thus
    // turned away without setting up the domain. Leading zero limbs count, so the same number
    // stored wider takes the general route.
    return scalar.width() <= P521Field<>::kWidth && curve == p521Domain().curve &&
           base == p521Domain().base;
}

// Takes neither curve nor point, so servesP521Base must have approved both beforehand.
Point multiplyP521Base(const Natural& scalar) {
    const Curve& curve = p521Domain().curve;
#if ZEVRA_P521_ADX
    if (cpu().adx) {
        return PrimeMultiplier<P521Field<p521::Adx>>(curve).sumOfRows<Scalars::Secret>(
            scalar, p521BaseRows());
    }
#endif
    return PrimeMultiplier<P521Field<p521::Portable>>(curve).sumOfRows<Scalars::Secret>(
        scalar, p521BaseRows());
}

// P-256's own arithmetic serves its base point, for scalars and coordinates of its size.
bool servesP256Base(const Curve& curve, const Point& base) {
    return p256::isCurve(curve) && p256::isBase(base);
}

bool fitsP256(const Natural& value) {
    // Counts the value's bits, not its limbs, so zero limbs on top do not matter. multiply tests
    // the width of its scalar instead, which depends only on how the number is stored.
    return value.bitLength() <= 256;
}

}  // namespace

size_t Curve::fieldBits() const {
    const size_t length = modulus.bitLength();
    // A binary modulus has one bit more than its degree: x^5 + x^2 + 1 is 100101 in binary, with 6
    // bits for degree 5. The test for zero length keeps the subtraction from wrapping.
    return kind == FieldKind::Binary && length > 0 ? length - 1 : length;
}

bool isFieldElement(const Natural& value, const Curve& curve) {
    if (curve.kind == FieldKind::Prime) {
        return value < curve.modulus;
    }
    return value.bitLength() <= curve.fieldBits();
}

void requireFieldElements(const Point& point, const Curve& curve) {
    // Checks the range only; a point that passes may still lie off the curve.
    require(isFieldElement(point.x, curve) && isFieldElement(point.y, curve), CRYPT_ERR_EC_POINT);
}

bool isOnCurve(const Point& point, const Curve& curve) {
    const auto& [x, y] = point;
    if (!isFieldElement(x, curve) || !isFieldElement(y, curve)) {
        return false;
    }
    if (curve.kind == FieldKind::Prime) {
        // The right side is x^3 + ax + b, reduced once at the end. For p = 23 and a = b = 1, the
        // point (3, 10) gives 100 and 31, both 8 modulo 23.
        return y * y % curve.modulus == ((x * x + curve.a) * x + curve.b) % curve.modulus;
    }
    const BinaryField field(curve.modulus);
    // The equation y^2 + xy = x^3 + ax^2 + b, factored into y(x + y) and x^2(x + a). Since adding
    // is also subtracting, the two must sum to b.
    const Natural left = field.multiply(y, BinaryField::add(x, y));
    const Natural right = field.multiply(field.square(x), BinaryField::add(x, curve.a));
    return BinaryField::add(left, right) == field.reduce(curve.b);
}

Point negate(const Point& point, const Curve& curve) {
    if (curve.kind == FieldKind::Binary) {
        return {point.x, BinaryField::add(point.x, point.y)};
    }
    // The inner remainder keeps the subtraction from going below zero, and the outer one turns the
    // modulus back into 0 for y = 0. With p = 23, 10 becomes 13.
    return {point.x, (curve.modulus - point.y % curve.modulus) % curve.modulus};
}

Point multiply(const Natural& scalar, const Point& point, const Curve& curve) {
    // Generic because withMultiplier passes a different type for each kind of field.
    const auto anyPoint = [&](const auto& multiplier) {
        const auto table = multiplier.multiplesOf(point);
        return multiplier.template sum<Scalars::Secret>({&scalar, 1}, {&table, 1});
    };
    Point product;
    // The width is tested first, so a scalar of more than four limbs never reaches P-256's own
    // routine.
    if (scalar.width() <= 4 && servesP256Base(curve, point)) {
        product = p256::multiplyBase(scalar);
    } else if (servesP521Base(curve, point, scalar)) {
        product = multiplyP521Base(scalar);
    } else {
        product = withMultiplier(curve, anyPoint);
    }
    // Runs after the multiplication has returned, when its frames are free to be overwritten. The
    // branches therefore fill `product` instead of returning, which would skip this.
    wipeStack();
    return product;
}

Point sumOfMultiples(const Natural& k, const Point& p, const Natural& l, const Point& q,
                     const Curve& curve) {
    // Only p is compared with the base point, so a caller gains the faster route by passing the
    // base first. A q at infinity or with unreduced coordinates takes the general route.
    if (servesP256Base(curve, p) && fitsP256(k) && fitsP256(l) && !q.isInfinity() &&
        q.x < curve.modulus && q.y < curve.modulus) {
        return p256::sumWithBase(k, l, q);
    }
    return withMultiplier(curve, [&](const auto& multiplier) {
        const std::array tables{multiplier.multiplesOf(p), multiplier.multiplesOf(q)};
        return multiplier.template sum<Scalars::Public>(std::array{k, l}, tables);
    });
}

bool sumOfMultiplesHasX(const Natural& k, const Point& p, const Natural& l, const Point& q,
                        const Curve& curve, const Natural& order, const Natural& r) {
    // p256::sumWithBaseHasX is not told an order, so the caller's must be P-256's own before this
    // route may answer. The general route passes the order along and takes any.
    if (servesP256Base(curve, p) && p256::isOrder(order) && fitsP256(k) && fitsP256(l) &&
        !q.isInfinity() && q.x < curve.modulus && q.y < curve.modulus) {
        return p256::sumWithBaseHasX(k, l, q, r);
    }
    return withMultiplier(curve, [&](const auto& multiplier) {
        const std::array tables{multiplier.multiplesOf(p), multiplier.multiplesOf(q)};
        return multiplier.template sumHasX<Scalars::Public>(std::array{k, l}, tables, order, r);
    });
}

}  // namespace cryptomodule::ec
