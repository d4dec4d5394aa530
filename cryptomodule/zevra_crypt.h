// The C interface of libZEVRA_CRYPT_DLL.so.
//
// Functions that report a status return a ReturnCode, CRYPT_OK on success. Unless a declaration
// says otherwise, a function first runs the self-test gate (see api/module.h), and a missing
// record or input is CRYPT_ERR_INVALID_PARAMETER. Any function may be called from several threads
// at once on distinct records.
//
// The name HMAC is also libcrypto's: never include this header together with OpenSSL's.
#pragma once

#include "cryptomodule/api/arithmetic.h"
#include "cryptomodule/api/ciphers.h"
#include "cryptomodule/api/codes.h"
#include "cryptomodule/api/digests.h"
#include "cryptomodule/api/module.h"
#include "cryptomodule/api/public_key.h"
#include "cryptomodule/api/random.h"
#include "cryptomodule/api/records.h"
