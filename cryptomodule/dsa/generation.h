// DSA parameters, private keys and nonces from seeds (FIPS 186-2, appendices 2 to 4). Not in
// constant time.
#pragma once

#include <vector>

#include "cryptomodule/dsa/domain.h"

namespace cryptomodule::dsa {

inline constexpr size_t kSeedSize = 20;

// q has 160 bits and p has `bits`; g comes from the first usable base from `h` on. Throws the
// invalid-parameter error unless the seed has 20 bytes and `bits` is a multiple of 32 from 256
// to 4096.
GeneratedDomain generateDomain(ByteView seed, const Natural& h, size_t bits);

std::vector<Natural> derivePrivateKeys(const Natural& q, ByteView xkey, ByteView xseed,
                                       size_t count);
std::vector<Natural> deriveNonces(const Natural& q, ByteView kkey, size_t count);

}  // namespace cryptomodule::dsa
