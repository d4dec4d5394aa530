// The records of the C interface. All of them, and the buffers they point to, are the caller's.
#pragma once

#include <stdint.h>

// As an output, `data` points to a buffer large enough for the result. Where a function says so,
// a null `data` receives a buffer that the caller releases with cryptFree.
typedef struct _KOctetString {
    uint32_t length;
    uint8_t* data;
} _KOctetString;

enum { CRYPT_LI_WORDS = 256, CRYPT_LI_POSITIVE = 0, CRYPT_LI_NEGATIVE = 0xFF };

// A signed integer of `length` words, least significant first. Zero has length 0.
typedef struct _KLongInteger {
    uint8_t sign;
    uint16_t length;
    uint32_t data[CRYPT_LI_WORDS];
} _KLongInteger;

typedef uint8_t TDESKeyOption;

enum { CRYPT_TDES_ONE_KEY = 0, CRYPT_TDES_TWO_KEYS = 1, CRYPT_TDES_THREE_KEYS = 2 };

typedef struct CipherIV {
    uint8_t* data;
    uint32_t length;
    const TDESKeyOption* keyOption;  // Read by TDES only; null means three keys.
} CipherIV;

// One running digest. Opaque; has room for any of the digests.
typedef struct HashContext {
    uint64_t opaque[27];
} HashContext;

// The point at infinity has both coordinates of length 0.
typedef struct _PointEC {
    _KLongInteger x, y;
} _PointEC;

// The reduction polynomial of GF(2^m): its 3 or 5 exponents from m down to 0, and its bits.
typedef struct ECF2mIrp2mInfo {
    uint32_t termCount;
    uint32_t exponents[128];
    _KLongInteger polynomial;
} ECF2mIrp2mInfo;

enum { CRYPT_FIELD_PRIME = 0, CRYPT_FIELD_BINARY = 1 };

typedef struct _KCurveEC {
    uint32_t fieldKind;
    _KLongInteger a, b;
    _KLongInteger p;           // Prime fields only.
    ECF2mIrp2mInfo reduction;  // Binary fields only.
    _KLongInteger n, h;
} _KCurveEC;

// The filled rows of the two curve tables.
enum { CRYPT_PRIME_CURVES = 15, CRYPT_BINARY_CURVES = 19 };

typedef struct ECFpCurveParams {
    uint32_t bits;
    _KLongInteger p, a, b, Gx, Gy, n, h;
} ECFpCurveParams;

typedef struct ECF2mCurveParams {
    uint32_t m;
    ECF2mIrp2mInfo reduction;
    _KLongInteger a, b, Gx, Gy, n, h;
    _KLongInteger reserved;
} ECF2mCurveParams;

typedef struct _KeyRSAPub {
    _KLongInteger e, n;
} _KeyRSAPub;

typedef struct _KeyRSAPrv {
    _KLongInteger p, q, d, n;
} _KeyRSAPrv;

// dP, dQ and qInv each have exactly half the words of n.
typedef struct _kstKeyRSAPrvCRT {
    _KLongInteger p, q, n, dP, dQ, qInv, d, e;
} _kstKeyRSAPrvCRT;

// A DSA or KCDSA record holds up to ten keys over one set of parameters.
enum { CRYPT_KEY_SLOTS = 10 };

typedef struct _KeyDSAPub {
    _KLongInteger p, q, g;
    _KLongInteger y[CRYPT_KEY_SLOTS];
} _KeyDSAPub;

typedef struct _KeyDSAPrv {
    _KLongInteger p, q;
    _KLongInteger x[CRYPT_KEY_SLOTS];
    _KLongInteger g;
    _KLongInteger kInv, k, r;
    uint32_t counter;
} _KeyDSAPrv;

typedef struct _SigDSA {
    _KLongInteger r, s;
    uint32_t keyIndex;
} _SigDSA;

typedef struct _KeyKCDSAPub {
    _KLongInteger p, q, g;
    _KLongInteger y[CRYPT_KEY_SLOTS];
} _KeyKCDSAPub;

typedef struct _KeyKCDSAPrv {
    _KLongInteger p, q, g;
    _KLongInteger x[CRYPT_KEY_SLOTS];
    _KLongInteger reserved1, k, reserved2;
    _KLongInteger y[CRYPT_KEY_SLOTS];
    uint32_t counter;
} _KeyKCDSAPrv;

typedef struct _SigKCDSA {
    uint32_t rLength;
    uint8_t r[64];
    _KLongInteger s;
    uint32_t keyIndex;
} _SigKCDSA;

typedef struct _KeyECDSAPub {
    _PointEC Q, G;
    _KCurveEC curve;
} _KeyECDSAPub;

typedef struct _KeyECDSAPrv {
    _KLongInteger d;
    _PointEC G;
    _KCurveEC curve;
} _KeyECDSAPrv;

typedef struct _SigECDSA {
    _KLongInteger r, s;
} _SigECDSA;
