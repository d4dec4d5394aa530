// RSAES-PKCS1-v1_5 and RSASSA-PKCS1-v1_5 (PKCS #1 v2.1, sections 7.2 and 8.2). A message or digest
// that does not fit the block throws the plaintext-length error.
#pragma once

#include "cryptomodule/digest/digest.h"
#include "cryptomodule/rsa/key.h"

namespace cryptomodule::rsa::v15 {

SecretBytes encrypt(const PublicKey& key, ByteView message);

// Bad padding of every kind throws CRYPT_VERIFY_INVALID, after the same steps.
SecretBytes decrypt(const PrivateKey& key, ByteView ciphertext);

// `hash` only names the algorithm in the DigestInfo; the digest's length is not compared with it.
SecretBytes sign(const PrivateKey& key, const DigestAlgorithm& hash, ByteView digest);
[[nodiscard]] bool verify(const PublicKey& key, const DigestAlgorithm& hash, ByteView digest,
                          ByteView signature);

}  // namespace cryptomodule::rsa::v15
