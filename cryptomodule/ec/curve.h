// Elliptic curves over prime and binary fields, and arithmetic on their points. A curve may be a
// caller's own; one whose field cannot be computed in throws the invalid-parameter error.
#pragma once

#include <span>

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
};

// Affine; (0, 0) stands for the point at infinity.
struct Point {
    Natural x;
    Natural y;

    bool isInfinity() const { return revealed(x.zeroMask() & y.zeroMask()); }
};

struct Domain {
    Curve curve;
    Point base;
    Natural order;
};

struct Multiple {
    const Natural& scalar;
    const Point& point;
};

bool isOnCurve(const Point& point, const Curve& curve);
Point negate(const Point& point, const Curve& curve);

// The sum of scalar * point over the terms. The scalars may have any size; time and memory
// accesses depend only on their widths.
Point sumOfMultiples(std::span<const Multiple> terms, const Curve& curve);
Point multiply(const Natural& scalar, const Point& point, const Curve& curve);

}  // namespace cryptomodule::ec
