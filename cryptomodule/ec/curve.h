// Elliptic curves over prime and binary fields, and arithmetic on their points. A curve may be a
// caller's own; one whose field cannot be computed in throws the invalid-parameter error.
#pragma once

#include "cryptomodule/bigint/natural.h"

namespace cryptomodule::ec {

enum class FieldKind : uint8_t { Prime, Binary };

inline constexpr size_t kMaxFieldBits = 4096;

// y^2 = x^3 + ax + b over a prime field, y^2 + xy = x^3 + ax^2 + b over a binary field.
struct Curve {
    FieldKind kind;
    Natural modulus;  // The prime, or the reduction polynomial.
    Natural a;
    Natural b;

    size_t fieldBits() const;
    size_t fieldBytes() const { return (fieldBits() + 7) / 8; }
    bool operator==(const Curve&) const = default;
};

// Affine; (0, 0) stands for the point at infinity.
struct Point {
    Natural x;
    Natural y;

    bool isInfinity() const { return revealed(x.zeroMask() & y.zeroMask()); }
    bool operator==(const Point&) const = default;
};

struct Domain {
    Curve curve;
    Point base;
    Natural order;
};

// Below p, or of degree below m: the values that SEC 1 lets a coordinate take.
bool isFieldElement(const Natural& value, const Curve& curve);

// Throws the point error unless both coordinates are field elements.
void requireFieldElements(const Point& point, const Curve& curve);

// Whether both coordinates are field elements and satisfy the curve's equation.
bool isOnCurve(const Point& point, const Curve& curve);
Point negate(const Point& point, const Curve& curve);

// The scalar may have any size; time and memory accesses depend only on its width.
Point multiply(const Natural& scalar, const Point& point, const Curve& curve);

// k * p + l * q, for public scalars.
Point sumOfMultiples(const Natural& k, const Point& p, const Natural& l, const Point& q,
                     const Curve& curve);

// Whether k * p + l * q is a finite point whose x, reduced modulo `order`, is r, for public
// scalars and 0 < r < order.
bool sumOfMultiplesHasX(const Natural& k, const Point& p, const Natural& l, const Point& q,
                        const Curve& curve, const Natural& order, const Natural& r);

}  // namespace cryptomodule::ec
