// Between the interface's point and curve records and the core's.
#pragma once

#include "cryptomodule/api/records.h"
#include "cryptomodule/ec/named_curves.h"

namespace cryptomodule {

ec::Point pointOf(const _PointEC& record);
void storePoint(_PointEC& record, const ec::Point& point);

Natural polynomialOf(const ECF2mIrp2mInfo& record);

// Throws Error(CRYPT_ERR_NOT_IMPLEMENTED) for an unknown field kind.
ec::Curve curveOf(const _KCurveEC& record);

// Throws Error(CRYPT_ERR_INVALID_PARAMETER) for an index outside the table.
const ec::NamedCurve& namedCurve(ec::FieldKind kind, int32_t index);

// Field elements keep the field's word count, however small they are.
void storeDomain(_KCurveEC& curve, _PointEC& base, const ec::NamedCurve& named);

}  // namespace cryptomodule
