// ECDSA (ANSI X9.62) over a digest. Unlike the standard, the whole digest counts, however long
// the order is. An unusable domain throws the invalid-parameter error.
#pragma once

#include <optional>

#include "cryptomodule/ec/curve.h"

namespace cryptomodule::ecdsa {

struct Signature {
    Natural r;
    Natural s;
};

// Draws the nonce unless one is given. Throws the signature error when r is zero, or when s is
// zero for a given nonce.
Signature sign(const ec::Domain& domain, const Natural& privateKey, ByteView digest,
               const std::optional<Natural>& nonce = std::nullopt);

// Nothing verifies under a public key that is not a finite point of the curve.
[[nodiscard]] bool verify(const ec::Domain& domain, const ec::Point& publicKey, ByteView digest,
                          const Signature& signature);

}  // namespace cryptomodule::ecdsa
