// The points of a curve over a binary field in projective coordinates: x = X / Z, y = Y / Z.
#pragma once

#include "cryptomodule/ec/binary_field.h"
#include "cryptomodule/ec/curve.h"
#include "cryptomodule/ec/projective.h"

namespace cryptomodule::ec {

class BinaryGroup {
public:
    using Element = Natural;
    using GroupPoint = Projective<Element>;

    explicit BinaryGroup(const Curve& curve) : f_(curve.modulus), a_(f_.reduce(curve.a)) {}

    size_t width() const { return f_.width(); }
    GroupPoint infinity() const;
    GroupPoint fromAffine(const Point& p) const;
    Point toAffine(const GroupPoint& p) const;
    static GroupPoint negate(const GroupPoint& p);
    GroupPoint twice(const GroupPoint& p) const;
    ChordSum<Element> chordSum(const GroupPoint& p, const GroupPoint& q) const;

private:
    BinaryField f_;
    Element a_;
};

}  // namespace cryptomodule::ec
