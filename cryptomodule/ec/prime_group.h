// The points of a curve over a prime field in Jacobian coordinates: x = X / Z^2, y = Y / Z^3.
#pragma once

#include "cryptomodule/ec/curve.h"
#include "cryptomodule/ec/prime_field.h"
#include "cryptomodule/ec/projective.h"

namespace cryptomodule::ec {

// Group operations over either kind of prime field; coordinates stay in the field's own form until
// toAffine. A point has many representations, as (X, Y, Z) and (c^2 X, c^3 Y, c Z) are the same
// for nonzero c, so comparing coordinates directly does not compare points. Z = 0 marks infinity.
template <typename Field>
class PrimeGroup {
public:
    using Element = typename Field::Element;
    using GroupPoint = Projective<Element>;

    explicit PrimeGroup(const Curve& curve)
        : f_(curve.modulus),
          prime_(curve.modulus),
          zero_(f_.element(0)),
          one_(f_.element(1)),
          a_(f_.element(curve.a)),
          aIsMinusThree_(curve.a + 3 == curve.modulus) {}

    size_t width() const { return f_.width(); }
    GroupPoint infinity() const { return {one_, one_, zero_}; }
    GroupPoint fromAffine(const Point& p) const { return {f_.element(p.x), f_.element(p.y), one_}; }
    // Infinity stays infinity, since Z is kept.
    GroupPoint negate(const GroupPoint& p) const { return {p.x, f_.subtract(zero_, p.y), p.z}; }

    // Costs one inversion, from which 1 / Z^2 and 1 / Z^3 follow by products. Whether the point is
    // infinity is deliberately revealed by the branch.
    Point toAffine(const GroupPoint& p) const {
        if (revealed(maskIfAllZero(p.z.data(), width()))) {
            return {};
        }
        const Element scale = f_.invert(p.z);
        const Element scaleSquared = f_.square(scale);
        return {f_.value(f_.multiply(p.x, scaleSquared)),
                f_.value(f_.multiply(p.y, f_.multiply(scale, scaleSquared)))};
    }

    // x = X / Z^2 is x' modulo the order for some x' = r + k * order below p when X = x' Z^2.
    bool hasX(const GroupPoint& p, const Natural& order, const Natural& r) const {
        if (revealed(maskIfAllZero(p.z.data(), width()))) {
            return false;
        }
        const Element zz = f_.square(p.z);
        // With p = 23, order 19 and r = 2 the candidates are 2 and 21; the next, 40, is past p.
        // Multiplying each by Z^2 spares the inversion that toAffine needs. The order must not be
        // zero, or the loop would not advance.
        for (Natural x = r; x < prime_; x = x + order) {
            if (f_.multiply(f_.element(x), zz) == p.x) {
                return true;
            }
        }
        return false;
    }

    GroupPoint twice(const GroupPoint& p) const {
        if (aIsMinusThree_) {
            return twiceForMinusThree(p);
        }
        // With M = 3X^2 + aZ^4 and S = 4XY^2, the result is X' = M^2 - 2S, Y' = M(S - X') - 8Y^4,
        // Z' = 2YZ. For p = 23, a = 1 and (3, 10, 1): M = 5, S = 4, giving (17, 21, 20), which is
        // (7, 12) in affine form. Z' is zero for infinity or Y = 0, so neither needs a branch.
        const Element y2 = doubled(p.y);
        const Element yy4 = f_.square(y2);
        const Element yyyy8 = f_.multiply(yy4, f_.multiply(y2, p.y));
        const Element m = tangentNumerator(p);
        const Element s = f_.multiply(p.x, yy4);
        const Element x = f_.subtract(f_.square(m), doubled(s));
        return {x, f_.subtract(f_.multiply(m, f_.subtract(s, x)), yyyy8), f_.multiply(y2, p.z)};
    }

    // Both points are brought to a common denominator; h and r are then the differences of their x
    // and y. Opposite points give h = 0 and so Z = 0, which is right. Equal points give h = r = 0,
    // and the mask reports that the chord is undefined and twice() is needed. If either input is
    // infinity, Z also comes out zero, so the caller has to select the other point itself.
    ChordSum<Element> chordSum(const GroupPoint& p, const GroupPoint& q) const {
        const Element pzz = f_.square(p.z);
        const Element qzz = f_.square(q.z);
        const Element u = f_.multiply(p.x, qzz);
        const Element s = f_.multiply(p.y, f_.multiply(q.z, qzz));
        const Element h = f_.subtract(f_.multiply(q.x, pzz), u);
        const Element r = f_.subtract(f_.multiply(q.y, f_.multiply(p.z, pzz)), s);
        const Element hh = f_.square(h);
        const Element hhh = f_.multiply(h, hh);
        const Element v = f_.multiply(u, hh);
        const Element x = f_.subtract(f_.subtract(f_.square(r), hhh), doubled(v));
        const Element y = f_.subtract(f_.multiply(r, f_.subtract(v, x)), f_.multiply(s, hhh));
        return {{x, y, f_.multiply(f_.multiply(p.z, q.z), h)},
                maskIfAllZero(h.data(), width()) & maskIfAllZero(r.data(), width())};
    }

private:
    // Three products and five squares ("dbl-2001-b" of Bernstein and Lange's formulas); the point
    // at infinity, and a point whose y is zero, come out with z zero.
    GroupPoint twiceForMinusThree(const GroupPoint& p) const {
        const Element delta = f_.square(p.z);
        const Element gamma = f_.square(p.y);
        const Element beta = f_.multiply(p.x, gamma);
        // 3(X - Z^2)(X + Z^2) is 3X^2 - 3Z^4, the tangent's numerator only when a is -3.
        const Element alpha = tripled(f_.multiply(f_.subtract(p.x, delta), f_.add(p.x, delta)));
        const Element beta4 = doubled(doubled(beta));
        const Element x = f_.subtract(f_.square(alpha), doubled(beta4));
        // (Y + Z)^2 - Y^2 - Z^2 is 2YZ, got with one square because the other two are at hand.
        const Element z = f_.subtract(f_.subtract(f_.square(f_.add(p.y, p.z)), gamma), delta);
        const Element gamma8 = doubled(doubled(doubled(f_.square(gamma))));
        return {x, f_.subtract(f_.multiply(alpha, f_.subtract(beta4, x)), gamma8), z};
    }

    Element doubled(const Element& a) const { return f_.add(a, a); }
    Element tripled(const Element& a) const { return f_.add(doubled(a), a); }

    // 3X^2 + aZ^4
    Element tangentNumerator(const GroupPoint& p) const {
        const Element zz = f_.square(p.z);
        if (aIsMinusThree_) {
            return tripled(f_.multiply(f_.subtract(p.x, zz), f_.add(p.x, zz)));
        }
        return f_.add(tripled(f_.square(p.x)), f_.multiply(a_, f_.square(zz)));
    }

    Field f_;
    // The plain integer, not a field element: it bounds the candidates in hasX.
    Natural prime_;
    Element zero_;
    Element one_;
    Element a_;
    bool aIsMinusThree_;
};

}  // namespace cryptomodule::ec
