// DSA (FIPS 186-2) over a digest. Unlike later editions, the whole digest counts, however long q
// is. An unusable domain or a private key of zero throws the invalid-parameter error.
#pragma once

#include <optional>

#include "cryptomodule/dsa/domain.h"

namespace cryptomodule::dsa {

struct Signature {
    Natural r;
    Natural s;
};

// The part of a signature that does not depend on the message.
struct Commitment {
    Natural nonceInverse;
    Natural r;
};

struct Signing {
    Signature signature;
    Natural nonceInverse;
};

Natural publicKeyOf(const DsaDomain& domain, const Natural& privateKey);

// Throws the not-coprime error for a nonce without an inverse.
Commitment commit(const DsaDomain& domain, const Natural& nonce);

// Draws the nonce unless one is given; a given one that makes r or s zero throws the signature
// error.
Signing sign(const DsaDomain& domain, const Natural& privateKey, ByteView digest,
             const std::optional<Natural>& nonce = std::nullopt);

[[nodiscard]] bool verify(const DsaDomain& domain, const Natural& publicKey, ByteView digest,
                          const Signature& signature);

}  // namespace cryptomodule::dsa
