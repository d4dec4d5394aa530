/*
 * Serves named-curve parameters, point arithmetic, point encodings and binary-field arithmetic
 * over the interface's records. The calls share one path: records become core values, the ec code
 * computes, and the result is stored back or turned into a return code. The parameter getters go
 * through copyRow and return the caller's own pointer instead of a code. kECMul alone runs inside
 * gated; the others use ungated.
 */
#include "cryptomodule/api/arithmetic.h"
#include "cryptomodule/ec/binary_field.h"
#include "cryptomodule/ec/point_encoding.h"
#include "cryptomodule/exports/arguments.h"
#include "cryptomodule/exports/curve_records.h"
#include "cryptomodule/exports/guard.h"
#include "cryptomodule/exports/number_records.h"

using namespace cryptomodule;

namespace {

ReturnCode answer(bool truth) {
    return truth ? CRYPT_TRUE : CRYPT_FALSE;
}

// A row outside the table is all zero.
template <typename Record, typename Build>
Record* copyRow(Record* out, ec::FieldKind kind, int32_t index, Build build) {
    ungated([&] {
        // Zeroing comes first because namedCurve throws on a bad index, which skips the build. The
        // code from ungated is dropped, so a caller can tell a missing row only by its zeros.
        required(out) = {};
        _KCurveEC curve;
        _PointEC base;
        storeDomain(curve, base, namedCurve(kind, index));
        *out = build(curve, base);
    });
    return out;
}

}  // namespace

ECFpCurveParams* GetECFpCurveParams(ECFpCurveParams* out, int32_t index) {
    return copyRow(out, ec::FieldKind::Prime, index, [](_KCurveEC& c, const _PointEC& g) {
        // Values are matched to fields by position, so this order must follow the declaration of
        // ECFpCurveParams.
        return ECFpCurveParams{kBitLength(&c.p), c.p, c.a, c.b, g.x, g.y, c.n, c.h};
    });
}

ECF2mCurveParams* GetECF2mCurveParams(ECF2mCurveParams* out, int32_t index) {
    return copyRow(out, ec::FieldKind::Binary, index, [](const _KCurveEC& c, const _PointEC& g) {
        // storePolynomial writes the highest exponent first, so entry 0 is the degree: 163 for
        // x^163 + x^7 + x^6 + x^3 + 1.
        const uint32_t degree = c.reduction.exponents[0];
        return ECF2mCurveParams{degree, c.reduction, c.a, c.b, g.x, g.y, c.n, c.h, {}};
    });
}

ECF2mIrp2mInfo* GetECF2mIrp2mInfo(ECF2mIrp2mInfo* out, int32_t index) {
    return copyRow(out, ec::FieldKind::Binary, index,
                   [](const _KCurveEC& c, const _PointEC&) { return c.reduction; });
}

ReturnCode kECMul(_PointEC* out, const _KLongInteger* k, _PointEC* point, const _KCurveEC* curve) {
    return gated([&] {
        _PointEC& result = required(out);
        // A zero-length k gives the point at infinity at once, before point or curve is looked at.
        if (required(k).length == 0) {
            result = {};
            return;
        }
        const ec::Curve onCurve = curveOf(required(curve));
        _PointEC& base = required(point);
        // A coordinate outside the field would be multiplied as if it were reduced.
        ec::requireFieldElements(pointOf(base), onCurve);
        if (isNegative(*k)) {
            // Uses k * P = |k| * (-P): for k = -3 the result is 3 * (-P). The negated y goes into
            // the caller's own point, which still holds -P after the call, and the multiplication
            // below reads it from there.
            storeNumber(base.y, ec::negate(pointOf(base), onCurve).y);
        }
        storePoint(result, ec::multiply(magnitudeOf(*k), pointOf(base), onCurve));
    });
}

ReturnCode kECIsPointAtInfinity(const _PointEC* point) {
    // Infinity is the record with both lengths zero; a zero coordinate padded to some words does
    // not count.
    return ungated([&] { return answer(required(point).x.length == 0 && point->y.length == 0); });
}

ReturnCode kCheckPointInEC(const _PointEC* point, const _KCurveEC* curve) {
    return ungated(
        [&] { return answer(ec::isOnCurve(pointOf(required(point)), curveOf(required(curve)))); });
}

ReturnCode kPointtoUnCompressedOS(_KOctetString* out, const _PointEC* point) {
    return ungated([&] { copyOutput(out, ec::encodeUncompressed(pointOf(required(point)))); });
}

ReturnCode kPointtoCompressedOS(_KOctetString* out, const _PointEC* point, const _KCurveEC* curve) {
    return ungated([&] {
        copyOutput(out, ec::encodeCompressed(pointOf(required(point)), curveOf(required(curve))));
    });
}

ReturnCode kPointtoHybridOS(_KOctetString* out, const _PointEC* point, const _KCurveEC* curve) {
    return ungated([&] {
        copyOutput(out, ec::encodeHybrid(pointOf(required(point)), curveOf(required(curve))));
    });
}

ReturnCode kECPointDecompression(_PointEC* out, const _KOctetString* in, const _KCurveEC* curve) {
    return ungated([&] {
        const ec::Curve onCurve = curveOf(required(curve));
        // An empty string bypasses inputOf and reaches decodePoint as an empty view, so
        // decodePoint decides what it means.
        const ByteView encoded = required(in).length == 0 ? ByteView() : inputOf(in);
        const auto [point, xBytes, yBytes] = ec::decodePoint(encoded, onCurve);
        // Widths follow the encoded byte counts, not the values, so leading zeros keep their
        // words: a 21-byte x asks for wordsForBits(168).
        storeNumber(required(out).x, point.x, wordsForBits(8 * xBytes));
        storeNumber(out->y, point.y, wordsForBits(8 * yBytes));
    });
}

ReturnCode kF2mMult(_KLongInteger* out, const _KLongInteger* a, const _KLongInteger* b,
                    const ECF2mIrp2mInfo* reduction) {
    return ungated([&] {
        const ec::BinaryField field(polynomialOf(required(reduction)));
        const Natural first = magnitudeOf(required(a));
        const Natural second = magnitudeOf(required(b));
        storeNumber(required(out), field.multiply(first, second));
        // Checked after the store, so a zero operand fails the call but still leaves the product,
        // 0, in out.
        require(first != 0 && second != 0);
    });
}

ReturnCode kF2mInverse(_KLongInteger* out, const _KLongInteger* a,
                       const ECF2mIrp2mInfo* reduction) {
    return ungated([&] {
        const ec::BinaryField field(polynomialOf(required(reduction)));
        storeNumber(required(out), field.inverse(magnitudeOf(required(a))));
    });
}
