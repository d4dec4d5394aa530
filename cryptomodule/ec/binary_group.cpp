/*
 * Does the group law of a binary curve on projective points, so that only toAffine has to invert.
 * Infinity has Z = 0, and the formulas reach it without a branch. A caller must look at the mask
 * that chordSum returns and turn to `twice` where it is set.
 */
#include "cryptomodule/ec/binary_group.h"

namespace cryptomodule::ec {
namespace {

constexpr auto add = &BinaryField::add;

}  // namespace

BinaryGroup::GroupPoint BinaryGroup::infinity() const {
    return {f_.reduce(0), f_.reduce(1), f_.reduce(0)};
}

BinaryGroup::GroupPoint BinaryGroup::fromAffine(const Point& p) const {
    return {f_.reduce(p.x), f_.reduce(p.y), f_.reduce(1)};
}

Point BinaryGroup::toAffine(const GroupPoint& p) const {
    // The inverse of zero is zero, so infinity comes out as (0, 0).
    const Element scale = f_.inverse(p.z);
    return {f_.multiply(p.x, scale), f_.multiply(p.y, scale)};
}

BinaryGroup::GroupPoint BinaryGroup::negate(const GroupPoint& p) {
    // The negative of (x, y) is (x, x + y), which holds just as well with both scaled by Z.
    return {p.x, add(p.x, p.y), p.z};
}

// The tangent's slope is rise / run. A point with x = 0 has order two: its run is zero.
BinaryGroup::GroupPoint BinaryGroup::twice(const GroupPoint& p) const {
    const Element xx = f_.square(p.x);
    const Element rise = add(xx, f_.multiply(p.y, p.z));
    const Element run = f_.multiply(p.x, p.z);
    const Element runSquared = f_.square(run);
    const Element both = add(rise, run);
    // e / runSquared is the new x, slope^2 + slope + a. If the run is zero, e is rise^2 and the
    // result (0, rise^3, 0), which is infinity.
    const Element e = add(f_.multiply(rise, both), f_.multiply(a_, runSquared));
    return {f_.multiply(run, e), add(f_.multiply(both, e), f_.multiply(f_.square(xx), run)),
            f_.multiply(run, runSquared)};
}

ChordSum<Natural> BinaryGroup::chordSum(const GroupPoint& p, const GroupPoint& q) const {
    const Element px = f_.multiply(p.x, q.z);
    const Element py = f_.multiply(p.y, q.z);
    // Cross-multiplying by the other point's Z puts both points over one denominator, which then
    // cancels in the slope.
    const Element rise = add(py, f_.multiply(q.y, p.z));
    const Element run = add(px, f_.multiply(q.x, p.z));
    const Element runSquared = f_.square(run);
    const Element runCubed = f_.multiply(run, runSquared);
    const Element both = add(rise, run);
    const Element z = f_.multiply(p.z, q.z);
    const Element e =
        add(f_.multiply(add(f_.multiply(rise, both), f_.multiply(a_, runSquared)), z), runCubed);
    const Element y = add(f_.multiply(runSquared, add(f_.multiply(rise, px), f_.multiply(run, py))),
                          f_.multiply(both, e));
    // Rise and run both vanish when a point meets itself: the chord has no slope, and the sum is
    // not valid. Opposite points have only a zero run and give Z = 0.
    return {{f_.multiply(run, e), y, f_.multiply(runCubed, z)}, rise.zeroMask() & run.zeroMask()};
}

}  // namespace cryptomodule::ec
