// The ways of making a prime of exactly `bits` bits, at least 256, for an RSA key. A bounded
// search that finds none throws the prime-generation error.
#pragma once

#include "cryptomodule/bigint/natural.h"

namespace cryptomodule {

// A random prime whose top byte has at least the bits of `pattern`, the highest among them.
Natural patternPrime(size_t bits, uint8_t pattern);

// Gordon's method: p + 1 and p - 1 each have a prime factor of almost half the length, and the
// latter, less one, has such a factor again. The top two bits are set.
Natural strongPrime(size_t bits);

// ANSI X9.31: p - 1 and p + 1 each have a prime factor of 101 bits, and p - 1 is coprime to the
// public exponent, which is a prime. The top two bits are set, which meets the lower bound.
Natural x931Prime(size_t bits, Limb publicExponent);

}  // namespace cryptomodule
