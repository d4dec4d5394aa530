/*
 * Links an option to the table of named curves, to find an identifier or to import a whole domain.
 */
#include "pkitoolkit/src/crypto/ecdsa_option.h"

#include "pkitoolkit/src/crypto/ec_domain.h"

using namespace pkitoolkit;

namespace {

constinit const Logger kLog{"ECDSAOption"};

}  // namespace

ECDSAOption::ECDSAOption() : LogUtil(kLog) {}

void ECDSAOption::setCurveOID(int curve) {
    // The field mode has to be set first, because the same number names different curves in the
    // two fields.
    if (const NamedCurve* named = findCurve(fieldMode_, curve)) {
        curveOid_ = &named->oid;
    }
}

void ECDSAOption::setDomainParamsFromOID(void* keyRecord, const OssEncOID* curve,
                                         bool isPublicRecord) {
    const NamedCurve& named = requireCurve(kLog, curve != nullptr ? findCurve(*curve) : nullptr);
    selectCurve(*this, named);
    // The flag alone decides the cast, so it has to match the record's real type.
    if (keyRecord != nullptr && isPublicRecord) {
        setDomain(*static_cast<_KeyECDSAPub*>(keyRecord), builtInDomain(named));
    } else if (keyRecord != nullptr) {
        setDomain(*static_cast<_KeyECDSAPrv*>(keyRecord), builtInDomain(named));
    }
}
