// Operating mode, self-tests, messages and memory.
//
// Loading the library runs the power-up self-tests and leaves the approved mode on. In that mode
// the gate answers CRYPT_ERR_SELFTEST unless the tests have passed, and the functions marked
// "not approved" answer CRYPT_ERR_OPERATE_MODE. The non-approved mode refuses nothing.
#pragma once

#include <stddef.h>

#include "cryptomodule/api/codes.h"
#include "cryptomodule/api/linkage.h"
#include "cryptomodule/api/records.h"

// These do not run the gate.
CRYPT_API const char* GetModuleVersion(void);
CRYPT_API ReturnCode SetModuleOperateMode_APPROVED(void);
CRYPT_API ReturnCode SetModuleOperateMode_NonAPPROVED(void);
CRYPT_API uint32_t GetModuleOperateMode(void);
CRYPT_API uint32_t GetPowerUpSelfTestStatus(void);
CRYPT_API uint32_t GetKeyBlindingMode(void);
CRYPT_API ReturnCode SetKeyBlindingMode_ON(void);
CRYPT_API ReturnCode SetKeyBlindingMode_OFF(void);
CRYPT_API void* cryptMalloc(size_t size);
CRYPT_API void* cryptRealloc(void* block, size_t size);
CRYPT_API uint8_t cryptFree(void* block);
// 0 on a little-endian host, 1 on a big-endian one.
CRYPT_API uint32_t checkEndian(void);
// Runs the self-tests again and turns the approved mode on. Failures of earlier runs still count.
CRYPT_API ReturnCode TALVE_Initialize(void);
// Forgets the self-tests' result and their failures.
CRYPT_API ReturnCode TALVE_Finalize(void);

CRYPT_API ReturnCode SimulatePowerUpSelfTestFailure(void);
CRYPT_API ReturnCode zeroize(uint8_t* buffer, uint32_t length);
// A constant text for the low 16 bits of the code.
CRYPT_API const char* ReturnMessage(uint32_t code);

// These print to standard output.
CRYPT_API ReturnCode showReturnMessage(uint32_t code, const char* text);
CRYPT_API ReturnCode ShowAlgorithm(AlgorithmID id);
CRYPT_API ReturnCode ShowLI(const _KLongInteger* value);
CRYPT_API ReturnCode ShowOctetString(const _KOctetString* bytes);
CRYPT_API ReturnCode showPointEC(const _PointEC* point, const char* name);
CRYPT_API ReturnCode showCurveEC(const _KCurveEC* curve);
// Prints the private key too. An RSA private key is taken in its plain form.
CRYPT_API ReturnCode ShowPubKeyPair(const void* publicKey, const void* privateKey, AlgorithmID id);
