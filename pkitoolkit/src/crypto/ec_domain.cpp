/*
 * Translates elliptic-curve domains and points between DER and the module's `_KCurveEC` and
 * `_PointEC` records. Writing starts in `encodeDomain`, which either finds a name by comparing
 * whole domains or has `describeDomain` spell the curve out. Reading starts in `decodeDomain`,
 * which takes a named curve from the module's tables or has `readDomain` rebuild an explicit one.
 * Points are coded against a curve, so the curve record has to be filled before `encodePoint` or
 * `decodePoint` is called. The table in `namedCurves` serves both directions.
 */
#include "pkitoolkit/src/crypto/ec_domain.h"

#include <algorithm>
#include <span>

#include "pkitoolkit/src/asn1/modules/sec1.h"
#include "pkitoolkit/src/crypto/conversions.h"
#include "pkitoolkit/src/util/der.h"
#include "pkitoolkit/src/util/module_call.h"
#include "pkitoolkit/src/util/util.h"
#include "platform/code_page.h"

namespace pkitoolkit {
namespace {

namespace oid = QMPKI::oid;

constexpr uint32_t kTrinomialTerms = 3;
constexpr uint32_t kPentanomialTerms = 5;

// The first byte of a point. The compression bit is added to the two that need it.
constexpr uint8_t kCompressed = 0x02;
constexpr uint8_t kUncompressed = 0x04;
constexpr uint8_t kHybrid = 0x06;

// The binary fields that the module knows, and a row of its table that has their polynomial.
struct BinaryField {
    int m;
    // The highest middle exponent, where two polynomials share one m; else 0.
    int k3;
    int row;
};

// Only the reduction polynomial is taken from these rows, never the coefficients, so one row can
// serve several curves over the same field. The field of 239 bits has a row although no named
// curve uses it, which lets an explicit domain over it be read.
constexpr BinaryField kBinaryFields[] = {{113, 0, 1},  {163, 7, 2},  {163, 8, 5},  {233, 0, 8},
                                         {239, 0, 10}, {283, 0, 13}, {409, 0, 15}, {571, 0, 17}};

std::span<const NamedCurve> namedCurves() {
    // Static, so that the pointers which `findCurve` hands out stay valid;
    // `ECDSAOption::setCurveOID` keeps one to the identifier inside an entry.
    static const NamedCurve curves[] = {
        {kPrimeField, kSecp112r1, 112, "1.3.132.0.6"},
        {kPrimeField, kSecp112r2, 112, "1.3.132.0.7"},
        {kPrimeField, kSecp160r1, 160, "1.3.132.0.8"},
        {kPrimeField, kSecp160k1, 160, "1.3.132.0.9"},
        {kPrimeField, kSecp224r1, 224, "1.3.132.0.33"},
        {kPrimeField, kSecp224k1, 224, "1.3.132.0.32"},
        {kPrimeField, kSecp384r1, 384, "1.3.132.0.34"},
        {kPrimeField, kSecp521r1, 521, "1.3.132.0.35"},
        {kBinaryField, kSect113r1, 113, "1.3.132.0.4"},
        {kBinaryField, kSect163k1, 163, "1.3.132.0.1"},
        {kBinaryField, kSect163r1, 163, "1.3.132.0.2"},
        {kBinaryField, kC2pnb163v1, 163, "1.2.840.10045.3.0.1"},
        {kBinaryField, kC2pnb163v2, 163, "1.2.840.10045.3.0.2"},
        {kBinaryField, kC2pnb163v3, 163, "1.2.840.10045.3.0.3"},
        {kBinaryField, kSect233k1, 233, "1.3.132.0.26"},
        {kBinaryField, kSect233r1, 233, "1.3.132.0.27"},
        {kBinaryField, kSect283k1, 283, "1.3.132.0.16"},
        {kBinaryField, kSect409k1, 409, "1.3.132.0.36"},
        {kBinaryField, kSect571k1, 571, "1.3.132.0.38"},
    };
    return curves;
}

template <class Matches>
const NamedCurve* findCurveIf(Matches matches) {
    const auto found = std::ranges::find_if(namedCurves(), matches);
    return found != namedCurves().end() ? &*found : nullptr;
}

[[noreturn]] void failUnsupportedCurve(const Logger& log, Site site = Site::current()) {
    log.fail<QMPKI::PKIException>({kUnknownAlgorithm, site}, "지원되지 않는 커브 입니다."_ko);
}

[[noreturn]] void failUnsupportedDomain(const Logger& log, Site site = Site::current()) {
    log.fail<QMPKI::PKIException>({kUnknownAlgorithm, site},
                                  "지원되지 않는 형식의 ECDomain 입니다."_ko);
}

QMPKI::FieldID describeField(const Logger& log, const _KCurveEC& curve) {
    if (curve.fieldKind == CRYPT_FIELD_PRIME) {
        return {oid::prime_field, OssOpen::of<QMPKI::Prime_p_PDU>(integerOf(curve.p))};
    }
    // The exponents run from m down to 0.
    const auto exponent = [&](int index) {
        return static_cast<int>(curve.reduction.exponents[index]);
    };
    QMPKI::Characteristic_two field;
    if (curve.reduction.termCount == kTrinomialTerms) {
        field = {exponent(0), oid::tpBasis, OssOpen::of<QMPKI::Trinomial_PDU>(exponent(1))};
    } else if (curve.reduction.termCount == kPentanomialTerms) {
        // The middle exponents are written in rising order, so they are taken from the back: a
        // polynomial with the exponents 163, 7, 6, 3 and 0 gives k1 = 3, k2 = 6 and k3 = 7.
        field = {exponent(0), oid::ppBasis,
                 OssOpen::of<QMPKI::Pentanomial_PDU>({exponent(3), exponent(2), exponent(1)})};
    } else {
        log.fail<QMPKI::PKIException>(kNotSupported, "Pentanomial 이상은 지원되지 않습니다."_ko);
    }
    return {oid::characteristic_two_field, OssOpen::of<QMPKI::Characteristic_two_PDU>(field)};
}

// The chosen `form` shapes the base point here, just as it shapes the point of a public key.
QMPKI::SpecifiedECDomain describeDomain(const Logger& log, const EcDomain& domain,
                                        EC_DATA_CONVERSION_MODE form) {
    const _KCurveEC& curve = domain.curve;
    const int bits = fieldSizeOf(curve);
    QMPKI::SpecifiedECDomain specified(
        QMPKI::SpecifiedECDomain::ecdpVer1, describeField(log, curve),
        {fieldElement(curve.a, bits), fieldElement(curve.b, bits)},
        encodePoint(log, domain.base, curve, form).view(), integerOf(curve.n));
    specified.set_cofactor(integerOf(curve.h));
    return specified;
}

bool isSameDomain(const EcDomain& left, const EcDomain& right) {
    const auto same = [](const _KLongInteger& a, const _KLongInteger& b) {
        // Comparing the numbers as integers keeps filler zeros in the records from making equal
        // values differ.
        return integerOf(a) == integerOf(b);
    };
    return left.curve.fieldKind == right.curve.fieldKind && same(left.curve.n, right.curve.n) &&
           same(left.curve.a, right.curve.a) && same(left.curve.b, right.curve.b) &&
           same(left.base.x, right.base.x) && same(left.base.y, right.base.y);
}

void readBinaryField(const Logger& log, const QMPKI::Characteristic_two& field, _KCurveEC& curve) {
    const auto* pentanomial = field.get_parameters().decoded<QMPKI::Pentanomial_PDU>();
    // A field without pentanomial parameters counts as k3 = 0. With m = 163, a k3 of 7 selects row
    // 2 and a k3 of 8 selects row 5, while 0 matches neither entry and is refused as an
    // unsupported curve.
    const int k3 = pentanomial != nullptr ? pentanomial->get_k3() : 0;
    const auto* known = std::ranges::find_if(kBinaryFields, [&](const BinaryField& candidate) {
        return candidate.m == field.get_m() && (candidate.k3 == 0 || candidate.k3 == k3);
    });
    if (known == std::end(kBinaryFields)) {
        failUnsupportedCurve(log);
    }
    curve.fieldKind = CRYPT_FIELD_BINARY;
    CALL_MODULE(log, GetECF2mIrp2mInfo, &curve.reduction, known->row);
}

EcDomain readDomain(const Logger& log, const QMPKI::SpecifiedECDomain& specified) {
    // Zeroed first, because only one of `p` and `reduction` is filled below, depending on the kind
    // of field.
    EcDomain domain{};
    _KCurveEC& curve = domain.curve;
    const OssOpen& field = specified.get_fieldID().get_parameters();
    // The kind of field follows from the type that the open value was decoded as, not from a
    // comparison of the identifier beside it.
    if (const auto* prime = field.decoded<QMPKI::Prime_p_PDU>()) {
        curve.fieldKind = CRYPT_FIELD_PRIME;
        loadNumber(curve.p, prime->bytes());
    } else if (const auto* binary = field.decoded<QMPKI::Characteristic_two_PDU>()) {
        readBinaryField(log, *binary, curve);
    } else {
        failUnsupportedDomain(log);
    }
    loadNumber(curve.a, specified.get_curve().get_a().bytes());
    loadNumber(curve.b, specified.get_curve().get_b().bytes());
    loadNumber(curve.n, specified.get_order().bytes());
    Util::HugeIntToLongInt(&curve.h, specified.get_cofactor());
    // This has to come after the field and the coefficients are loaded: the base point may be
    // compressed, and its y can then only be worked out from the curve.
    domain.base = decodePoint(log, specified.get_base().bytes(), curve);
    return domain;
}

}  // namespace

const NamedCurve* findCurve(EC_FIELD_MODE field, int row) {
    return findCurveIf([&](const NamedCurve& curve) {
        // Row numbers repeat between the two tables, so the field has to match too: row 2 is
        // secp160r1 among the prime curves and sect163k1 among the binary ones. A mode other than
        // `kPrimeField` counts as binary.
        return (curve.field == kPrimeField) == (field == kPrimeField) && curve.row == row;
    });
}

const NamedCurve* findCurve(const OssEncOID& oid) {
    return findCurveIf([&](const NamedCurve& curve) { return curve.oid == oid; });
}

const NamedCurve& requireCurve(const Logger& log, const NamedCurve* curve, Site site) {
    if (curve == nullptr) {
        failUnsupportedCurve(log, site);
    }
    return *curve;
}

// The initialisers are positional and follow the records' member order: kind, a, b, p, reduction,
// n, h. A prime curve leaves the reduction zeroed, and a binary curve leaves p zeroed.
EcDomain builtInDomain(const NamedCurve& named) {
    if (named.field == kPrimeField) {
        ECFpCurveParams row{};
        GetECFpCurveParams(&row, named.row);
        return {{row.Gx, row.Gy}, {CRYPT_FIELD_PRIME, row.a, row.b, row.p, {}, row.n, row.h}};
    }
    ECF2mCurveParams row{};
    GetECF2mCurveParams(&row, named.row);
    return {{row.Gx, row.Gy}, {CRYPT_FIELD_BINARY, row.a, row.b, {}, row.reduction, row.n, row.h}};
}

// Only the curve name that belongs to the chosen field is replaced; the other keeps its old value,
// so a reader has to look at the field mode first.
void selectCurve(ECDSAOption& option, const NamedCurve& named) {
    option.setFieldMode(named.field);
    option.setFieldSize(named.fieldSize);
    if (named.field == kPrimeField) {
        option.setPrimeCurveName(static_cast<_ECCFpCurveMode>(named.row));
    } else {
        option.setBinaryCurveName(static_cast<_ECCF2mCurveMode>(named.row));
    }
}

int fieldSizeOf(const _KCurveEC& curve) {
    _KLongInteger prime = curve.p;
    // The size of a prime field is the bit length of p, such as 521 for secp521r1. For a binary
    // field it is the degree of the polynomial, which is its first exponent.
    return static_cast<int>(curve.fieldKind == CRYPT_FIELD_PRIME ? kBitLength(&prime)
                                                                 : curve.reduction.exponents[0]);
}

int compressionBit(const _PointEC& point, const _KCurveEC& curve) {
    // In a prime field the negative of y is p - y, and since p is odd, exactly one of the two is
    // odd when y is not zero. The lowest bit of y therefore tells them apart.
    _KLongInteger decisive = point.y;
    // In a binary field the negative of (x, y) is (x, x + y), so the lowest bit of y itself need
    // not differ. Dividing by x gives y/x and y/x + 1, which always differ in that bit.
    if (curve.fieldKind == CRYPT_FIELD_BINARY) {
        // Both refuse a zero operand, for which SEC 1 makes the bit 0.
        _KLongInteger inverse{};
        if (kF2mInverse(&inverse, &point.x, &curve.reduction) != CRYPT_OK ||
            kF2mMult(&decisive, &point.y, &inverse, &curve.reduction) != CRYPT_OK) {
            return 0;
        }
    } else if (curve.fieldKind != CRYPT_FIELD_PRIME) {
        return -1;
    }
    // A length of 0 stands for the number zero, whose bit is 0; otherwise the lowest word comes
    // first.
    return decisive.length > 0 ? static_cast<int>(decisive.data[0] & 1) : 0;
}

ByteArray encodeDomain(const Logger& log, const EcDomain& domain, const ECDSAOption& option) {
    QMPKI::ECDomainParameters parameters;
    if (option.getECDomainChoice() == kExplicitDomain) {
        parameters.set_specified(describeDomain(log, domain, option.getDataConversionMode()));
    } else if (option.getECDomainChoice() == kNamedDomain) {
        // The option's own curve name plays no part here: built-in domains are compared with the
        // key's until one matches. If none does, `requireCurve` throws instead of writing a wrong
        // name.
        const NamedCurve* named = findCurveIf(
            [&](const NamedCurve& curve) { return isSameDomain(builtInDomain(curve), domain); });
        parameters.set_named(requireCurve(log, named).oid);
    } else {
        log.fail<QMPKI::PKIException>(kNotSupported, "지원되지 않는 EC 도메인 형태입니다."_ko);
    }
    return encodeDer<QMPKI::EcPublicKeyType_PARMS_PDU>(log, parameters);
}

EcDomain decodeDomain(const Logger& log, platform::ByteView der, ECDSAOption& option) {
    if (der.empty()) {
        failUnsupportedDomain(log);
    }
    const auto parameters = decodeDer<QMPKI::EcPublicKeyType_PARMS_PDU>(log, der);
    // The cast relies on `EC_DOMAIN_MODE` being numbered like the alternatives of the ASN.1
    // choice. The option is changed here, before the curve itself is looked up, so a caller that
    // must keep its option on failure has to pass a copy.
    option.setECDomainChoice(static_cast<EC_DOMAIN_MODE>(parameters.get_selection()));
    if (const OssEncOID* name = parameters.get_named()) {
        const NamedCurve& named = requireCurve(log, findCurve(*name));
        selectCurve(option, named);
        return builtInDomain(named);
    }
    // An implicit domain ends here, since it carries no parameters to build a curve from.
    if (parameters.get_specified() == nullptr) {
        failUnsupportedDomain(log);
    }
    const EcDomain domain = readDomain(log, *parameters.get_specified());
    option.setFieldSize(fieldSizeOf(domain.curve));
    return domain;
}

ByteArray encodePoint(const Logger& log, const _PointEC& point, const _KCurveEC& curve,
                      EC_DATA_CONVERSION_MODE form) {
    // Rounds up to whole bytes: 163 bits need 21 and 521 bits need 66. Both coordinates are padded
    // to this width, so a reader can split x from y by length alone.
    const auto width = static_cast<size_t>(fieldSizeOf(curve) + 7) / 8;
    const auto x = toWidth(integerOf(point.x).bytes(), width);
    const auto y = toWidth(integerOf(point.y).bytes(), width);
    if (!x || !y) {
        log.fail<QMPKI::InvalidParameterException>(
            kInvalidArgument, !x ? "ECDSA 공개키의 키사이즈가 잘못되었습니다."_ko
                                 : "ECDSA 공개키의 옥텟사이즈가 잘못되었습니다."_ko);
    }
    const auto prefix = [&](uint8_t first) {
        // With a compression bit of 1, the first byte 02 becomes 03 and 06 becomes 07; 04 carries
        // no bit and stays.
        if (first != kUncompressed && compressionBit(point, curve) != 0) {
            ++first;
        }
        return ByteArray(&first, 1);
    };
    switch (form) {
        case kUncompressedPoints:
            return prefix(kUncompressed) + *x + *y;
        case kCompressedPoints:
            return prefix(kCompressed) + *x;
        case kHybridPoints:
            return prefix(kHybrid) + *x + *y;
    }
    // Reached only with a value outside the enumeration, which yields an empty encoding, not an
    // exception.
    return {};
}

// The curve's field and coefficients have to be set already; its base point and order may still be
// missing from the domain being read.
_PointEC decodePoint(const Logger& log, platform::ByteView encoding, const _KCurveEC& curve) {
    _PointEC point{};
    if (CALL_MODULE(log, kECPointDecompression, &point, ModuleInput(encoding), &curve) !=
        CRYPT_OK) {
        log.fail<QMPKI::PKIException>(kUnknownAlgorithm,
                                      "Point Decompression에 실패하였습니다."_ko);
    }
    return point;
}

OssString fieldElement(const _KLongInteger& number, int bits) {
    OssHugeInt value;
    Util::LongIntToHugeInt(&value, &number);
    Util::RefineHugeIntforECC(value, bits);
    return value.bytes();
}

}  // namespace pkitoolkit
