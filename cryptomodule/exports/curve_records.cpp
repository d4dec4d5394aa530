/*
 * Converts points and curves between the interface's records and the core's types. Reading goes
 * through pointOf, polynomialOf and curveOf, which build core values from a caller's record;
 * storePoint and storeDomain go the other way. namedCurve picks the table entry that storeDomain
 * then expands into a curve record and a base point. A binary field's polynomial is stored both as
 * exponents and as bits, and polynomialOf chooses between the two by the term count.
 */
#include "cryptomodule/exports/curve_records.h"

#include "cryptomodule/core/error.h"
#include "cryptomodule/exports/number_records.h"

namespace cryptomodule {
namespace {

constexpr uint32_t kTrinomial = 3;

void storePolynomial(ECF2mIrp2mInfo& record, const Natural& polynomial) {
    for (size_t exponent = polynomial.bitLength(); exponent-- > 0;) {
        if (polynomial.bit(exponent)) {
            // Exponents come out highest first: x^5 + x^2 + 1 has bit length 6 and stores 5, 2, 0
            // with a term count of 3. Terms are appended, so the count must be zero on entry.
            record.exponents[record.termCount++] = static_cast<uint32_t>(exponent);
        }
    }
    storeNumber(record.polynomial, polynomial);
}

}  // namespace

ec::Point pointOf(const _PointEC& record) {
    return {magnitudeOf(record.x), magnitudeOf(record.y)};
}

void storePoint(_PointEC& record, const ec::Point& point) {
    storeNumber(record.x, point.x);
    storeNumber(record.y, point.y);
}

// A trinomial is given by its exponents, any other polynomial by its bits.
Natural polynomialOf(const ECF2mIrp2mInfo& record) {
    if (record.termCount != kTrinomial) {
        return magnitudeOf(record.polynomial);
    }
    Natural polynomial;
    for (const uint32_t exponent : std::span(record.exponents, kTrinomial)) {
        // Bounds the bit index before setBit uses it; an exponent equal to kMaxFieldBits still
        // passes.
        require(exponent <= ec::kMaxFieldBits);
        polynomial.setBit(exponent);
    }
    return polynomial;
}

ec::Curve curveOf(const _KCurveEC& record) {
    const bool prime = record.fieldKind == CRYPT_FIELD_PRIME;
    require(prime || record.fieldKind == CRYPT_FIELD_BINARY, CRYPT_ERR_NOT_IMPLEMENTED);
    return {prime ? ec::FieldKind::Prime : ec::FieldKind::Binary,
            prime ? magnitudeOf(record.p) : polynomialOf(record.reduction), magnitudeOf(record.a),
            magnitudeOf(record.b)};
}

const ec::NamedCurve& namedCurve(ec::FieldKind kind, int32_t index) {
    const std::span<const ec::NamedCurve> table = ec::namedCurves(kind);
    require(index >= 0 && index < std::ssize(table));
    return table[static_cast<size_t>(index)];
}

void storeDomain(_KCurveEC& curve, _PointEC& base, const ec::NamedCurve& named) {
    const ec::Domain domain = named.domain();
    const size_t words = wordsForBits(domain.curve.fieldBits());
    // Clears the term count that storePolynomial appends to, and the field description that the
    // branch not taken leaves unset.
    curve = {};
    if (named.kind == ec::FieldKind::Prime) {
        curve.fieldKind = CRYPT_FIELD_PRIME;
        storeNumber(curve.p, domain.curve.modulus);
    } else {
        curve.fieldKind = CRYPT_FIELD_BINARY;
        storePolynomial(curve.reduction, domain.curve.modulus);
    }
    storeNumber(curve.a, domain.curve.a, words);
    storeNumber(curve.b, domain.curve.b, words);
    storeNumber(curve.n, domain.order);
    storeNumber(curve.h, named.cofactor);
    storeNumber(base.x, domain.base.x, words);
    storeNumber(base.y, domain.base.y, words);
}

}  // namespace cryptomodule
