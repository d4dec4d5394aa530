// RSASSA-PSS (PKCS #1 v2.1, section 8.1) with a salt as long as the hash and the mask of mask.h.
// A digest that is not of the hash's size, or a block too short for it, throws the
// invalid-parameter error.
#pragma once

#include "cryptomodule/digest/digest.h"
#include "cryptomodule/rsa/key.h"

namespace cryptomodule::rsa::pss {

SecretBytes sign(const PrivateKey& key, const DigestAlgorithm& hash, ByteView digest);

// Throws CRYPT_VERIFY_INVALID for a signature whose block is not a PSS encoding at all.
[[nodiscard]] bool verify(const PublicKey& key, const DigestAlgorithm& hash, ByteView digest,
                          ByteView signature);

}  // namespace cryptomodule::rsa::pss
