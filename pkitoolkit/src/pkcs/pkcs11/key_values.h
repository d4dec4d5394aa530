// Keys made from the values that a token gives.
#pragma once

#include "pkitoolkit/src/crypto/rsa_keys.h"
#include "pkitoolkit/src/util/byte_array.h"

namespace pkitoolkit::pkcs11 {

// With its SubjectPublicKeyInfo, which `RSAPublicKey::setPublicKey` leaves as it was.
RSAPublicKey rsaKeyOf(const ByteArray& modulus, const ByteArray& exponent);

}  // namespace pkitoolkit::pkcs11
