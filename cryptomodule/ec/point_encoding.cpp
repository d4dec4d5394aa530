/*
 * Writes curve points as octet strings and reads them back. An encoder settles the form byte and
 * the coordinate length, taken from the curve or, for the uncompressed form, from a search of the
 * built-in curves, and passes both to one routine that lays out the bytes. Decoding checks the
 * form byte and the exact length before it reads x, then reads y or solves the curve equation for
 * it, and tests the finished point against the curve. Nothing is kept between calls.
 */
#include "cryptomodule/ec/point_encoding.h"

#include <algorithm>

#include "cryptomodule/bigint/square_root.h"
#include "cryptomodule/core/error.h"
#include "cryptomodule/ec/binary_field.h"
#include "cryptomodule/ec/named_curves.h"

namespace cryptomodule::ec {
namespace {

// The first byte; the compressed and hybrid forms add the bit that tells y from its negative.
constexpr uint8_t kInfinity = 0x00;
constexpr uint8_t kCompressed = 0x02;
constexpr uint8_t kUncompressed = 0x04;
// Has the bits of both forms above, so a test of bit 0x04 alone tells whether y is written out.
constexpr uint8_t kHybrid = 0x06;
constexpr uint8_t kYBit = 0x01;

// For an odd prime, y and p - y differ in parity, so bit 0 separates them: with p = 23, 10 is even
// and 13 is odd. In a binary field the negative of (x, y) is (x, x + y), so y / x changes by
// exactly 1 and its bit 0 flips.
uint8_t yBit(const Point& point, const Curve& curve) {
    if (curve.kind == FieldKind::Prime) {
        return point.y.bit(0) ? kYBit : 0;
    }
    const BinaryField field(curve.modulus);
    return field.multiply(point.y, field.inverse(point.x)).bit(0) ? kYBit : 0;
}

size_t longerCoordinate(const Point& point) {
    return std::max(point.x.byteLength(), point.y.byteLength());
}

SecretBytes encode(uint8_t form, const Point& point, size_t fieldBytes) {
    if (point.isInfinity()) {
        return {kInfinity};
    }
    // A field length of 0, when no built-in curve matched, leaves the longer coordinate to set the
    // size.
    const size_t size = std::max(fieldBytes, longerCoordinate(point));
    const bool withY = (form & kUncompressed) != 0;
    SecretBytes encoded(1 + (withY ? 2 * size : size));
    encoded[0] = form;
    point.x.toBytes(std::span(encoded).subspan(1, size));
    // In the compressed form the buffer ends after x, so this span is empty.
    point.y.toBytes(std::span(encoded).subspan(1 + size));
    return encoded;
}

// The first match wins, prime curves before binary ones; 0 means that none matched. The bit
// lengths are compared first, so the curve equation is not tried in a field too small for the
// coordinates.
size_t builtInFieldBytes(const Point& point) {
    const size_t bits = std::max(point.x.bitLength(), point.y.bitLength());
    for (const FieldKind kind : {FieldKind::Prime, FieldKind::Binary}) {
        for (const NamedCurve& named : namedCurves(kind)) {
            const Curve curve = named.domain().curve;
            if (bits <= curve.fieldBits() && isOnCurve(point, curve)) {
                return curve.fieldBytes();
            }
        }
    }
    return 0;
}

Natural recoverPrimeY(const Natural& x, bool odd, const Curve& curve) {
    // With p = 23, a = b = 1 and x = 3 the sum is 31, or 8 modulo 23, whose roots are 10 and 13;
    // `odd` selects 13.
    const std::optional<Natural> root = squareRoot((x * x + curve.a) * x + curve.b, curve.modulus);
    // For p = 5 (mod 8), callers know a missing root as a point off the curve.
    require(root.has_value(),
            curve.modulus.bits(0, 3) == 5 ? CRYPT_ERR_EC_DECOMPRESSION : CRYPT_ERR_NO_SQUARE_ROOT);
    // The final remainder matters for a root of 0, where p - 0 would be p itself, not a reduced
    // element.
    return root->bit(0) == odd ? *root : (curve.modulus - *root) % curve.modulus;
}

Natural recoverBinaryY(const Natural& x, bool odd, const Curve& curve) {
    const BinaryField field(curve.modulus);
    // With x zero the equation is y^2 = b, which has a single root, so `odd` has nothing to
    // choose. This case must come first, as the steps below divide by x.
    if (field.reduce(x) == 0) {
        return field.squareRoot(curve.b);
    }
    // Putting y = x * z into y^2 + xy = x^3 + ax^2 + b and dividing by x^2 gives z^2 + z = x + a +
    // b / x^2. The solutions are z and z + 1, and z is y / x, the quotient whose low bit yBit
    // takes.
    const Natural quotient = field.multiply(curve.b, field.square(field.inverse(x)));
    const std::optional<Natural> z =
        field.solveQuadratic(BinaryField::add(BinaryField::add(x, curve.a), quotient));
    require(z.has_value(), CRYPT_ERR_EC_DECOMPRESSION);
    return field.multiply(x, z->bit(0) == odd ? *z : BinaryField::add(*z, 1));
}

// SEC 1, 2.3.4: a coordinate is a field element written in exactly the field's length.
Natural readCoordinate(ByteView bytes, const Curve& curve) {
    require(bytes.size() == curve.fieldBytes(), CRYPT_ERR_EC_DECOMPRESSION);
    Natural value = Natural::fromBytes(bytes);
    require(isFieldElement(value, curve), CRYPT_ERR_EC_DECOMPRESSION);
    return value;
}

}  // namespace

SecretBytes encodeCompressed(const Point& point, const Curve& curve) {
    requireFieldElements(point, curve);
    return encode(kCompressed | yBit(point, curve), point, curve.fieldBytes());
}

SecretBytes encodeHybrid(const Point& point, const Curve& curve) {
    requireFieldElements(point, curve);
    return encode(kHybrid | yBit(point, curve), point, curve.fieldBytes());
}

SecretBytes encodeUncompressed(const Point& point) {
    return encode(kUncompressed, point, builtInFieldBytes(point));
}

DecodedPoint decodePoint(ByteView encoded, const Curve& curve) {
    require(!encoded.empty() && curve.fieldBits() <= kMaxFieldBits, CRYPT_ERR_EC_DECOMPRESSION);
    const bool compressed = (encoded[0] & ~kYBit) == kCompressed;
    const bool hybrid = (encoded[0] & ~kYBit) == kHybrid;
    const bool odd = (encoded[0] & kYBit) != 0;
    const bool prime = curve.kind == FieldKind::Prime;
    // Masking the y bit lets 02 and 03, or 06 and 07, through; the uncompressed byte must match
    // exactly, so 05 is refused, as is 00.
    require(compressed || hybrid || encoded[0] == kUncompressed, CRYPT_ERR_EC_DECOMPRESSION);

    const ByteView body = encoded.subspan(1);
    const size_t size = curve.fieldBytes();
    require(body.size() == (compressed ? size : 2 * size), CRYPT_ERR_EC_DECOMPRESSION);

    DecodedPoint decoded{{readCoordinate(body.first(size), curve), {}}, size, 0};
    // These names refer to the members of `decoded.point`, so assigning y below completes the
    // result.
    auto& [x, y] = decoded.point;
    if (prime && (compressed || hybrid)) {
        if (hybrid) {
            readCoordinate(body.subspan(size), curve);  // Checked, though y is computed.
        }
        y = recoverPrimeY(x, odd, curve);
    } else if (compressed) {
        y = recoverBinaryY(x, odd, curve);
    } else {
        y = readCoordinate(body.subspan(size), curve);
        // Set where y came from the string: the uncompressed form, and the hybrid form over a
        // binary field.
        decoded.yBytes = size;
    }
    require(isOnCurve(decoded.point, curve), CRYPT_ERR_EC_DECOMPRESSION);
    // A binary hybrid string gives y, and the bit of its first byte must say the same of it.
    require(prime || !hybrid || (yBit(decoded.point, curve) != 0) == odd,
            CRYPT_ERR_EC_DECOMPRESSION);
    return decoded;
}

}  // namespace cryptomodule::ec
