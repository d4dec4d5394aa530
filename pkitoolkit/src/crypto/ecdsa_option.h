// Which curve an elliptic-curve key lies on, and how its encoding states the curve and its points.
// The setters check nothing.
#pragma once

#include "pkitoolkit/src/export.h"
#include "pkitoolkit/src/log/log_util.h"

class OssEncOID;

enum EC_FIELD_MODE : int { kPrimeField = 0, kBinaryField = 1 };

// Rows of the cryptographic module's two curve tables. Only these have an identifier.
enum _ECCFpCurveMode : int {
    kSecp112r1 = 0,
    kSecp112r2 = 1,
    kSecp160r1 = 2,
    kSecp160k1 = 3,
    kSecp224r1 = 7,
    kSecp224k1 = 8,
    kSecp384r1 = 13,
    kSecp521r1 = 14,
};

enum _ECCF2mCurveMode : int {
    kSect113r1 = 1,
    kSect163k1 = 2,
    kSect163r1 = 3,
    kC2pnb163v1 = 5,
    kC2pnb163v2 = 6,
    kC2pnb163v3 = 7,
    kSect233k1 = 8,
    kSect233r1 = 9,
    kSect283k1 = 13,
    kSect409k1 = 15,
    kSect571k1 = 17,
};

enum EC_DOMAIN_MODE : int { kExplicitDomain = 1, kNamedDomain = 2, kImplicitDomain = 3 };

enum EC_DATA_CONVERSION_MODE : int {
    kUncompressedPoints = 0,
    kCompressedPoints = 1,
    kHybridPoints = 2,
};

class PKI_API ECDSAOption : public LogUtil {
public:
    ECDSAOption();

    void setFieldMode(EC_FIELD_MODE mode) { fieldMode_ = mode; }
    EC_FIELD_MODE getFieldMode() const { return fieldMode_; }
    void setPrimeCurveName(_ECCFpCurveMode curve) { primeCurve_ = curve; }
    _ECCFpCurveMode getPrimeCurveName() const { return primeCurve_; }
    void setBinaryCurveName(_ECCF2mCurveMode curve) { binaryCurve_ = curve; }
    _ECCF2mCurveMode getBinaryCurveName() const { return binaryCurve_; }
    void setFieldSize(int bits) { fieldSize_ = bits; }
    int getFieldSize() const { return fieldSize_; }
    void setECDomainChoice(EC_DOMAIN_MODE choice) { domainChoice_ = choice; }
    EC_DOMAIN_MODE getECDomainChoice() const { return domainChoice_; }
    void setDataConversionMode(EC_DATA_CONVERSION_MODE mode) { conversion_ = mode; }
    EC_DATA_CONVERSION_MODE getDataConversionMode() const { return conversion_; }

    // Takes the identifier of that curve of the option's field; a curve without one changes
    // nothing.
    void setCurveOID(int curve);
    // A constant, or null.
    const OssEncOID* getCurveOID() const { return curveOid_; }

    // Imports a named curve into this option and into a `_KeyECDSAPub` or a `_KeyECDSAPrv`. An
    // unknown curve is `PKIException` 2005 and changes nothing.
    void setDomainParamsFromOID(void* keyRecord, const OssEncOID* curve, bool isPublicRecord);

private:
    EC_FIELD_MODE fieldMode_ = kPrimeField;
    _ECCFpCurveMode primeCurve_ = kSecp160r1;
    _ECCF2mCurveMode binaryCurve_ = kSect163k1;
    int fieldSize_ = 0;
    EC_DOMAIN_MODE domainChoice_ = kExplicitDomain;
    const OssEncOID* curveOid_ = nullptr;
    EC_DATA_CONVERSION_MODE conversion_ = kUncompressedPoints;
};
