// Random generators and password-based derivation. Fresh randomness is the kernel's; when it
// cannot be had, a function returns CRYPT_ERR_RANDOM_TEST, or 0 if it returns a count.
#pragma once

#include "cryptomodule/api/codes.h"
#include "cryptomodule/api/linkage.h"
#include "cryptomodule/api/records.h"

// Not approved. An integer has exactly the bits asked for (its top bit is set), at most 8192; a
// string has at most 256 bytes. A size above the limit, or one that is not whole words (for
// strings: whole bytes), is filled as far as possible and reported as CRYPT_ERR_INVALID_PARAMETER.
CRYPT_API ReturnCode generateRandomLIBits(_KLongInteger* out, int32_t bits);
CRYPT_API ReturnCode generateRandomLIBytes(_KLongInteger* out, int32_t bytes);
CRYPT_API ReturnCode generateRandomStringBits(uint8_t* out, int32_t bits);
CRYPT_API ReturnCode generateRandomStringBytes(uint8_t* out, int32_t bytes);
// Not approved. These two return the number of words or bytes filled, or the code of a refusal.
CRYPT_API uint32_t generateRandomLIcontptrBits(uint32_t* words, uint32_t bits);
CRYPT_API uint32_t generateRandomStringptrBits(uint8_t* out, int32_t bits);

// 32 bytes into seed.data.
CRYPT_API ReturnCode RNG_Init(_KOctetString seed);
// 20 bytes.
CRYPT_API ReturnCode RNG_GenSEED(uint8_t* out);
// 1 to 10 values of 160 bits from the generator of KCDSA private keys.
CRYPT_API ReturnCode RNG_TTAS(_KLongInteger* outputs, int32_t count);

// The generator of FIPS 186-2, in its form of 2000 (not approved) and of 2001. Each output needs a
// buffer of 20 bytes, is reduced modulo q and drops leading zero words. A null q is the standard's
// example. The RNG_ forms seed themselves and give 1 to 10 outputs.
CRYPT_API ReturnCode RNG_FIPS186(_KOctetString* outputs, int32_t count);
CRYPT_API ReturnCode RNG_FIPS186_2000(_KOctetString* outputs, int32_t count);
CRYPT_API ReturnCode PRN_FIPS186_2_v2000(_KOctetString* outputs, const _KOctetString* xkey,
                                         const _KOctetString* xseeds, int32_t count,
                                         const _KOctetString* q);
CRYPT_API ReturnCode PRN_FIPS186_2_v2001(_KOctetString* outputs, const _KOctetString* xkey,
                                         const _KOctetString* xseeds, int32_t count,
                                         const _KOctetString* q);
CRYPT_API ReturnCode Pseudorand_Random_Function(_KOctetString* out, const _KOctetString* key,
                                                const _KOctetString* data);

// Not approved. One block of the ANSI X9.31 generator over triple DES (8 bytes) or AES (16).
CRYPT_API ReturnCode RNG_ANSI_X931_64(_KOctetString out);
CRYPT_API ReturnCode RNG_ANSI_X931_128(_KOctetString out);
CRYPT_API ReturnCode PRN_ANSI_X931_64(_KOctetString* out, const _KOctetString* seed,
                                      const _KOctetString* key, int32_t keyOption);
CRYPT_API ReturnCode PRN_ANSI_X931_128(_KOctetString* out, const _KOctetString* seed,
                                       const _KOctetString* key);
CRYPT_API ReturnCode PRN_ANSI_X931_TDES(_KOctetString* out, const _KOctetString* seed,
                                        const _KOctetString* dateTime, const _KOctetString* key,
                                        int32_t keyOption);
CRYPT_API ReturnCode PRN_ANSI_X931_AES(_KOctetString* out, const _KOctetString* seed,
                                       const _KOctetString* dateTime, const _KOctetString* key);

// NOT the PBKDF2 of PKCS #5: its function is Pseudorand_Random_Function, which reads only the last
// 20 bytes of the pass phrase, and it numbers blocks from 0, little-endian. At most 60 bytes.
CRYPT_API ReturnCode PBKDF2(_KOctetString* out, const _KOctetString* passPhrase,
                            const _KOctetString* salt, uint32_t iterations, uint32_t length);
// 40 bytes. Allocates out->data when that is null.
CRYPT_API ReturnCode PassPhrase2MasterKey(_KOctetString* out, const _KOctetString* passPhrase);
