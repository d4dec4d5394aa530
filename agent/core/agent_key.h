// The private key for which pages encipher their nonces. It is read from its record at first use
// and then kept; after a failure the next use tries again. For one thread.
#pragma once

#include <openssl/types.h>

#include <memory>

#include "platform/bytes.h"
#include "platform/secret.h"

namespace sc {

class AgentKey {
public:
    /// RSA with PKCS#1 v1.5 padding. Empty without a key and for bytes that do not decipher.
    /// Throws crypto::CryptoException for a damaged record.
    platform::SecretBytes decryptPrivakeKey(platform::ByteView cipherText);

private:
    EVP_PKEY* loadAgentPrivateKey();

    std::shared_ptr<EVP_PKEY> key_;
};

}  // namespace sc
