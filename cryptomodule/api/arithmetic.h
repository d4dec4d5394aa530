// Big integers, elliptic curves and the tables of named curves. The caller supplies every output.
#pragma once

#include "cryptomodule/api/codes.h"
#include "cryptomodule/api/linkage.h"
#include "cryptomodule/api/records.h"

CRYPT_API ReturnCode LIAdd(_KLongInteger* out, const _KLongInteger* a, const _KLongInteger* b);
CRYPT_API ReturnCode MODSub(_KLongInteger* out, const _KLongInteger* a, const _KLongInteger* b,
                            const _KLongInteger* modulus);

// Big-endian bytes, four to a word: leading zeros are kept in both directions.
CRYPT_API ReturnCode I2OctetStringP(_KOctetString* out, const _KLongInteger* value);
CRYPT_API ReturnCode OctetString2IP(_KLongInteger* out, const _KOctetString* in);
CRYPT_API ReturnCode StringtoLI(_KLongInteger* out, const uint8_t* bytes, uint32_t length);
CRYPT_API ReturnCode LItoString(uint8_t* out, const _KLongInteger* value);

// Decimal text. The longest has 2467 digits and a terminator.
CRYPT_API ReturnCode kLIDecStrToHexLI(_KLongInteger* out, const char* text);
CRYPT_API ReturnCode kLIHexLIToDecStr(char* out, const _KLongInteger* value);

// A negative k negates the caller's point.
CRYPT_API ReturnCode kECMul(_PointEC* out, const _KLongInteger* k, _PointEC* point,
                            const _KCurveEC* curve);

// Nothing below runs the gate.

// Also drops the value's zero top words.
CRYPT_API uint32_t kBitLength(_KLongInteger* value);

// These copy a row of a table and return `out`.
CRYPT_API ECFpCurveParams* GetECFpCurveParams(ECFpCurveParams* out, int32_t index);
CRYPT_API ECF2mCurveParams* GetECF2mCurveParams(ECF2mCurveParams* out, int32_t index);
CRYPT_API ECF2mIrp2mInfo* GetECF2mIrp2mInfo(ECF2mIrp2mInfo* out, int32_t index);

// These answer CRYPT_TRUE or CRYPT_FALSE.
CRYPT_API ReturnCode kECIsPointAtInfinity(const _PointEC* point);
CRYPT_API ReturnCode kCheckPointInEC(const _PointEC* point, const _KCurveEC* curve);

// The point encodings of SEC 1.
CRYPT_API ReturnCode kPointtoUnCompressedOS(_KOctetString* out, const _PointEC* point);
CRYPT_API ReturnCode kPointtoCompressedOS(_KOctetString* out, const _PointEC* point,
                                          const _KCurveEC* curve);
CRYPT_API ReturnCode kPointtoHybridOS(_KOctetString* out, const _PointEC* point,
                                      const _KCurveEC* curve);
CRYPT_API ReturnCode kECPointDecompression(_PointEC* out, const _KOctetString* in,
                                           const _KCurveEC* curve);

// A zero operand gives the product 0 and CRYPT_ERR_INVALID_PARAMETER.
CRYPT_API ReturnCode kF2mMult(_KLongInteger* out, const _KLongInteger* a, const _KLongInteger* b,
                              const ECF2mIrp2mInfo* reduction);
CRYPT_API ReturnCode kF2mInverse(_KLongInteger* out, const _KLongInteger* a,
                                 const ECF2mIrp2mInfo* reduction);
