// KCDSA through the module's exports. Numbers are unsigned big-endian magnitudes; leading zero
// bytes are allowed in what is given, and none are in what comes back. Every failure is a
// zevra_crypt::Failure with the module's code.
#pragma once

#include "cryptomodule/api/codes.h"
#include "platform/bytes.h"
#include "platform/secret.h"

namespace zevra_crypt {

struct KcdsaDomain {
    platform::ByteView p, q, g;
};

struct KcdsaSignature {
    platform::Bytes r;  // The hash-sized witness, as bytes.
    platform::Bytes s;
};

struct KcdsaKeyPair {
    platform::Bytes p, q, g, y;
    platform::SecretBytes x;
};

/// `y` is the public key of `x`; `hash` is one of CRYPT_HASH_*.
KcdsaSignature kcdsaSign(const KcdsaDomain& domain, platform::ByteView x, platform::ByteView y,
                         AlgorithmID hash, platform::ByteView message);

/// False for a signature that does not verify or is malformed; fails only for an unusable key or
/// hash.
bool kcdsaVerify(const KcdsaDomain& domain, platform::ByteView y, AlgorithmID hash,
                 platform::ByteView message, const KcdsaSignature& signature);

/// A new domain of `pBits` (1024 with a 160-bit q, or 2048 with a 256-bit q) and one key pair in
/// it, tested as a pair by the module.
KcdsaKeyPair kcdsaGenerate(uint32_t pBits);

}  // namespace zevra_crypt
