// What the groups of both field kinds hand to the scalar multiplier.
#pragma once

#include "cryptomodule/bigint/limbs.h"

namespace cryptomodule::ec {

// z is zero for the point at infinity.
template <typename Element>
struct Projective {
    Element x;
    Element y;
    Element z;
};

// The sum of two finite points by the chord rule, which fails when they are the same point.
template <typename Element>
struct ChordSum {
    Projective<Element> point;
    Mask operandsEqual;
};

}  // namespace cryptomodule::ec
