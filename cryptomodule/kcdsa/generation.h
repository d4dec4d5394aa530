// KCDSA parameters, private keys and nonces from seeds, with the HAS-160 generator of
// TTAS.KO-12.0001/R1. Sizes that it cannot serve throw the invalid-parameter error. Not in
// constant time.
#pragma once

#include <vector>

#include "cryptomodule/dsa/domain.h"

namespace cryptomodule::kcdsa {

// p = 2Jq + 1 with J prime. Both sizes are multiples of 32, and q has at most half the bits of p.
// A seed that gives no prime J is replaced by random ones.
GeneratedDomain generateDomain(ByteView seed, size_t pBits, size_t qBits);

// In the order of their making. Throws the invalid-parameter error when the running key equals the
// hashed seed, and the random-test error when a value repeats the one before it.
std::vector<Natural> derivePrivateKeys(const Natural& q, ByteView xkey, ByteView xseed, size_t bits,
                                       size_t count);

Natural deriveNonce(const Natural& q, ByteView kkey, ByteView kseed, size_t bits);

}  // namespace cryptomodule::kcdsa
