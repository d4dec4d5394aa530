// Message digests and HMAC. The caller supplies every output buffer. A record whose data pointer
// is null is refused even when its length is 0. MD5 is not approved.
#pragma once

#include "cryptomodule/api/codes.h"
#include "cryptomodule/api/linkage.h"
#include "cryptomodule/api/records.h"

CRYPT_API ReturnCode hash(_KOctetString* out, const _KOctetString* in, AlgorithmID hashId);
CRYPT_API ReturnCode HMAC(_KOctetString* out, const _KOctetString* message,
                          const _KOctetString* key, AlgorithmID hashId);

CRYPT_API ReturnCode initialize_Hash(AlgorithmID hashId, HashContext* context);
CRYPT_API ReturnCode process_Hash(const _KOctetString* in, AlgorithmID hashId,
                                  HashContext* context);
// Wipes the context. Leaves out->length as it was.
CRYPT_API ReturnCode finalize_Hash(_KOctetString* out, AlgorithmID hashId, HashContext* context);

CRYPT_API ReturnCode hash_MD5(_KOctetString* out, const _KOctetString* in);
CRYPT_API ReturnCode initialize_MD5(HashContext* context);
CRYPT_API ReturnCode process_MD5(HashContext* context, const uint8_t* data, uint32_t length);
CRYPT_API ReturnCode finalize_MD5(HashContext* context, uint8_t* out);

CRYPT_API ReturnCode hash_SHA1(_KOctetString* out, const _KOctetString* in);
CRYPT_API ReturnCode initialize_SHA1(HashContext* context);
CRYPT_API ReturnCode process_SHA1(HashContext* context, const uint8_t* data, uint32_t length);
CRYPT_API ReturnCode finalize_SHA1(HashContext* context, uint8_t* out);

CRYPT_API ReturnCode hash_HAS160(_KOctetString* out, const _KOctetString* in);
CRYPT_API ReturnCode initialize_HAS160(HashContext* context);
CRYPT_API ReturnCode process_HAS160(HashContext* context, const uint8_t* data, uint32_t length);
CRYPT_API ReturnCode finalize_HAS160(HashContext* context, uint8_t* out);

CRYPT_API ReturnCode hash_SHA256(_KOctetString* out, const _KOctetString* in);
CRYPT_API ReturnCode initialize_SHA256(HashContext* context);
CRYPT_API ReturnCode process_SHA256(HashContext* context, const uint8_t* data, uint32_t length);
CRYPT_API ReturnCode finalize_SHA256(HashContext* context, uint8_t* out);

CRYPT_API ReturnCode hash_SHA384(_KOctetString* out, const _KOctetString* in);
CRYPT_API ReturnCode initialize_SHA384(HashContext* context);
CRYPT_API ReturnCode process_SHA384(HashContext* context, const uint8_t* data, uint32_t length);
CRYPT_API ReturnCode finalize_SHA384(HashContext* context, uint8_t* out);

CRYPT_API ReturnCode hash_SHA512(_KOctetString* out, const _KOctetString* in);
CRYPT_API ReturnCode initialize_SHA512(HashContext* context);
CRYPT_API ReturnCode process_SHA512(HashContext* context, const uint8_t* data, uint32_t length);
CRYPT_API ReturnCode finalize_SHA512(HashContext* context, uint8_t* out);
