// RSAES-OAEP (PKCS #1 v2.1, section 7.1) with the empty label and the mask of mask.h.
#pragma once

#include "cryptomodule/digest/digest.h"
#include "cryptomodule/rsa/key.h"

namespace cryptomodule::rsa::oaep {

// A message that does not fit the block throws the plaintext-length error.
SecretBytes encrypt(const PublicKey& key, const DigestAlgorithm& hash, ByteView message);

// Bad padding of every kind throws CRYPT_VERIFY_INVALID, after the same steps.
SecretBytes decrypt(const PrivateKey& key, const DigestAlgorithm& hash, ByteView ciphertext);

}  // namespace cryptomodule::rsa::oaep
