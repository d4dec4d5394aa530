// Makes RSA keys. Not in constant time.
#pragma once

#include "cryptomodule/rsa/key.h"

namespace cryptomodule::rsa {

enum class PrimeMethod : uint8_t { Random, Strong, X931 };

inline constexpr Limb kUsualExponent = 65537;

struct GeneratedKey {
    Natural n;
    Natural e;  // The usual exponent, or a random one in the rare case that it has no inverse.
    Natural d;
    CrtValues crt;
};

// The modulus has exactly `bits` bits: a multiple of 32 from 512 to 4096, or else the
// invalid-parameter error is thrown.
GeneratedKey generateKey(size_t bits, PrimeMethod method);

}  // namespace cryptomodule::rsa
