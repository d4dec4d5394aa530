// Tests for primality, meant for candidates that this module drew itself. They do not run in
// constant time.
#pragma once

#include "cryptomodule/bigint/natural.h"

namespace cryptomodule {

// Whether an odd prime up to 17863 divides the candidate, be it the candidate itself.
bool hasSmallFactor(const Natural& candidate);

// 27 rounds with random bases below 512 bits, 11 from there on.
bool passesMillerRabin(const Natural& candidate);

// Both tests, for a candidate above 17863.
bool isProbablePrime(const Natural& candidate);

}  // namespace cryptomodule
