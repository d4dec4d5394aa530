// Symmetric ciphers. Only SEED and ARIA are approved. `operation` is CRYPT_OP_ENCRYPT or
// CRYPT_OP_DECRYPT OR-ed with a CRYPT_MODE_; the CFB modes with short segments are SEED's alone.
// Every mode but ECB needs a vector of one block (BLOWFISH: 16 bytes, of which it uses 8).
// An output may be the input's own buffer, but must not overlap it otherwise.
//
// In CTR, SEED, AES and BLOWFISH count in the last two bytes of the vector only: the keystream
// REPEATS after 65,536 blocks. AES in CTR decryption advances the caller's vector.
#pragma once

#include "cryptomodule/api/codes.h"
#include "cryptomodule/api/linkage.h"
#include "cryptomodule/api/records.h"

// Pads as PKCS #5 does, in every mode. BLOWFISH alone is padded with zeros in CBC and otherwise not
// at all, so that its ECB input must be whole blocks. Allocates out->data when that is null.
CRYPT_API ReturnCode SymmEncBlock(_KOctetString* out, const _KOctetString* in,
                                  const _KOctetString* key, AlgorithmID cipher, uint32_t operation,
                                  const CipherIV* iv);
// Removes the padding as Unpadding128 does, so success does not show that the key was right; with
// any of the low 8 bits of `cipher` set it removes none. Allocates out->data when that is null;
// after CRYPT_ERR_PADDING that buffer holds the decrypted bytes and must be released all the same.
CRYPT_API ReturnCode SymmDecBlock(_KOctetString* out, const _KOctetString* in,
                                  const _KOctetString* key, AlgorithmID cipher, uint32_t operation,
                                  const CipherIV* iv);
// Sets out->length to that of `blocks` 16-byte blocks without their PKCS #5 padding. A padding that
// is not 1 to 16 bytes each holding its length is CRYPT_ERR_PADDING, with out->length cut where its
// last byte says when that is within the blocks. More blocks than out->length holds is
// CRYPT_ERR_PADDING, with the record untouched. Does not run the gate.
CRYPT_API ReturnCode Unpadding128(_KOctetString* out, int32_t blocks);

// CRYPT_CIPHER_ARCFOUR only. Both allocate out->data when that is null.
CRYPT_API ReturnCode SymmEncStream(_KOctetString* out, const _KOctetString* in,
                                   const _KOctetString* key, AlgorithmID cipher);
CRYPT_API ReturnCode SymmDecStream(_KOctetString* out, const _KOctetString* in,
                                   const _KOctetString* key, AlgorithmID cipher);

// RC2 in CBC with PKCS #5 padding. Both allocate out->data when that is null.
CRYPT_API ReturnCode SymmEncARCTWO(_KOctetString* out, const _KOctetString* in, const uint8_t* key,
                                   int32_t keyLength, int32_t effectiveBits,
                                   const _KOctetString* iv);
CRYPT_API ReturnCode SymmDecARCTWO(_KOctetString* out, const _KOctetString* in, const uint8_t* key,
                                   int32_t keyLength, int32_t effectiveBits,
                                   const _KOctetString* iv);

// A random key of 1 to 64 bytes. Allocates out->data when that is null.
CRYPT_API ReturnCode SymmKeyGen(_KOctetString* out, int32_t length);

// Whole blocks without padding, into the caller's buffer: at least the input's length rounded up
// to a block, and for SEED at least one block.
CRYPT_API ReturnCode SEED(_KOctetString* out, const _KOctetString* in, const _KOctetString* key,
                          uint32_t operation, const CipherIV* iv);
CRYPT_API ReturnCode ARIA(_KOctetString* out, const _KOctetString* in, const _KOctetString* key,
                          uint32_t operation, const CipherIV* iv);
CRYPT_API ReturnCode AES(_KOctetString* out, const _KOctetString* in, const _KOctetString* key,
                         uint32_t operation, const CipherIV* iv);
CRYPT_API ReturnCode DES(_KOctetString* out, const _KOctetString* in, const _KOctetString* key,
                         uint32_t operation, const CipherIV* iv);
CRYPT_API ReturnCode TDES(_KOctetString* out, const _KOctetString* in, const _KOctetString* key,
                          uint32_t operation, const CipherIV* iv);
CRYPT_API ReturnCode BLOWFISH(_KOctetString* out, const _KOctetString* in, const _KOctetString* key,
                              uint32_t operation, const CipherIV* iv);
CRYPT_API ReturnCode ARCFOUR(_KOctetString* out, const _KOctetString* in, const _KOctetString* key);
// `encrypt` is 1 to encrypt, 0 to decrypt.
CRYPT_API ReturnCode ARCTWO_CBC(_KOctetString* out, const uint8_t* key, int32_t keyLength,
                                int32_t effectiveBits, const _KOctetString* in,
                                const _KOctetString* iv, int32_t encrypt);
