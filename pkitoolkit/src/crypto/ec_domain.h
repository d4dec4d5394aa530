// Elliptic-curve domains and points, between the encodings of SEC 1 and the records of the
// cryptographic module. What is not supported or does not decode is a `PKIException`: 2005 when
// reading, and for a curve that has no name; 2008 when writing.
#pragma once

#include "cryptomodule/api/records.h"
#include "pkitoolkit/src/asn1/runtime/object_identifier.h"
#include "pkitoolkit/src/asn1/runtime/strings.h"
#include "pkitoolkit/src/crypto/ecdsa_option.h"
#include "pkitoolkit/src/util/byte_array.h"

namespace pkitoolkit {

struct EcDomain {
    _PointEC base;
    _KCurveEC curve;
};

// `Record` is `_KeyECDSAPub` or `_KeyECDSAPrv`.
template <class Record>
EcDomain domainOf(const Record& record) {
    return {record.G, record.curve};
}

template <class Record>
void setDomain(Record& record, const EcDomain& domain) {
    record.G = domain.base;
    record.curve = domain.curve;
}

struct NamedCurve {
    EC_FIELD_MODE field;
    // In the module's table for that field.
    int row;
    int fieldSize;
    OssEncOID oid;
};

// Null for a curve that the toolkit does not name.
const NamedCurve* findCurve(EC_FIELD_MODE field, int row);
const NamedCurve* findCurve(const OssEncOID& oid);
const NamedCurve& requireCurve(const Logger& log, const NamedCurve* curve,
                               Site site = Site::current());

EcDomain builtInDomain(const NamedCurve& named);
// Sets the option's field, field size and curve, but not its identifier.
void selectCurve(ECDSAOption& option, const NamedCurve& named);

// In bits.
int fieldSizeOf(const _KCurveEC& curve);
// The bit that tells y from its negative; -1 for an unknown kind of field.
int compressionBit(const _PointEC& point, const _KCurveEC& curve);

// The parameters of id-ecPublicKey. Only the forms come from `option`: the field size and the name
// follow from the domain itself, so that a key never names another curve than its own.
ByteArray encodeDomain(const Logger& log, const EcDomain& domain, const ECDSAOption& option);
// Also notes in `option` what it has read.
EcDomain decodeDomain(const Logger& log, platform::ByteView der, ECDSAOption& option);

ByteArray encodePoint(const Logger& log, const _PointEC& point, const _KCurveEC& curve,
                      EC_DATA_CONVERSION_MODE form);
// Takes all three forms, and only a point on the curve.
_PointEC decodePoint(const Logger& log, platform::ByteView encoding, const _KCurveEC& curve);

// The number's whole words, less the zero bytes that a field of `bits` bits does not need.
OssString fieldElement(const _KLongInteger& number, int bits);

}  // namespace pkitoolkit
