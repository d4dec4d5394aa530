// KCDSA signatures (TTAS.KO-12.0001/R1). Digests are used whole, and z is always the low 512 bits
// of the public key. An unusable domain or private key throws the invalid-parameter error.
#pragma once

#include <optional>

#include "cryptomodule/digest/digest.h"
#include "cryptomodule/dsa/domain.h"

namespace cryptomodule::kcdsa {

struct Signature {
    Bytes r;
    Natural s;
};

struct PublicKey {
    DsaDomain domain;
    Natural y;
};

// g^(1 / x) mod p
Natural publicKeyOf(const DsaDomain& domain, const Natural& x);

// Draws the nonce unless one is given; a given one that makes s zero throws the signature error.
Signature sign(const PublicKey& key, const Natural& x, const DigestAlgorithm& hash,
               ByteView message, const std::optional<Natural>& nonce = std::nullopt);

// The checks that verify() starts with: a key that is not zero, s in range, R of the hash's size.
[[nodiscard]] bool isWellFormed(const PublicKey& key, const DigestAlgorithm& hash,
                                const Signature& signature);

[[nodiscard]] bool verify(const PublicKey& key, const DigestAlgorithm& hash, ByteView message,
                          const Signature& signature);

}  // namespace cryptomodule::kcdsa
