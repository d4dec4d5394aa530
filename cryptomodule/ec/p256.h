// Scalar multiplication on P-256 with the prime's own field arithmetic: the base point's multiples
// come from a table of 37 rows of 64 affine points, so that k * G takes 37 additions and no
// doubling. In a verification the key's multiple is taken by a non-adjacent form of width 5.
// Multiples of other points stay with the curves' common code.
#pragma once

#include "cryptomodule/ec/curve.h"

namespace cryptomodule::ec::p256 {

// Whether these are P-256's field and coefficients, base point and order.
bool isCurve(const Curve& curve);
bool isBase(const Point& point);
bool isOrder(const Natural& order);

// scalar * G, in constant time, for a scalar of up to 256 bits.
Point multiplyBase(const Natural& scalar);

// k * G + l * q for public scalars of up to 256 bits and a point of the curve in range.
Point sumWithBase(const Natural& k, const Natural& l, const Point& q);

// Whether that sum is a finite point whose x is r modulo the order, for 0 < r < order.
bool sumWithBaseHasX(const Natural& k, const Natural& l, const Point& q, const Natural& r);

// These with the portable field arithmetic, whatever the processor has; for the tests.
Point multiplyBasePortable(const Natural& scalar);
Point sumWithBasePortable(const Natural& k, const Natural& l, const Point& q);
bool sumWithBaseHasXPortable(const Natural& k, const Natural& l, const Point& q, const Natural& r);

}  // namespace cryptomodule::ec::p256
