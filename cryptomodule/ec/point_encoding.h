// The octet strings of SEC 1, section 2.3, for curve points. The point at infinity is written as
// the single byte 00 in every form, and is never read.
#pragma once

#include "cryptomodule/ec/curve.h"

namespace cryptomodule::ec {

SecretBytes encodeCompressed(const Point& point, const Curve& curve);
SecretBytes encodeHybrid(const Point& point, const Curve& curve);

// Without a curve to go by, the coordinates get the length of the built-in curve that the point
// lies on, or else that of the longer one.
SecretBytes encodeUncompressed(const Point& point);

struct DecodedPoint {
    Point point;
    size_t xBytes;  // As given in the string; 0 for a coordinate that was computed.
    size_t yBytes;
};

// Reads any of the three forms. Throws the no-square-root or the point-decompression error unless
// the string names a point of the curve.
DecodedPoint decodePoint(ByteView encoded, const Curve& curve);

}  // namespace cryptomodule::ec
