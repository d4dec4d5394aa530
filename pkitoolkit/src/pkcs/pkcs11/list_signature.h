// The signature check shared by the drivers' signed program lists and the distribution list.
#pragma once

#include <string>

#include "pkitoolkit/src/crypto/rsa_keys.h"
#include "pkitoolkit/src/util/byte_array.h"

namespace pkitoolkit::pkcs11 {

// The engine of a list's signature algorithm; null for one that lists may not use.
const char* listSignatureEngine(const std::string& oid);

// Whether `key` verifies `signature` over `signedBytes` with `engine`; a failing check is false.
bool isListSignedBy(RSAPublicKey& key, const char* engine, const ByteArray& signedBytes,
                    const ByteArray& signature);

}  // namespace pkitoolkit::pkcs11
