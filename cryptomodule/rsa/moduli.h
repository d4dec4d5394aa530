// The set-up of the RSA moduli used last. Keys are rebuilt from their records on every call;
// this keeps each public modulus's Montgomery constants, R^2 above all, from one call to the
// next, and the blinding pair of its private operations. The primes of private keys are never
// kept: their set-up is made and wiped per call. Entries are found by n, which is public; their
// modulus is never changed, so that threads may use one while another is replaced, and their
// blinding locks itself. The number of entries is bounded.
#pragma once

#include <memory>

#include "cryptomodule/bigint/modulus.h"
#include "cryptomodule/rsa/blinding.h"

namespace cryptomodule::rsa {

struct KeyModulus {
    explicit KeyModulus(const Natural& n) : modulus(Modulus::ofPublic(n)) {}

    const Modulus modulus;
    Blinding blinding;
};

std::shared_ptr<KeyModulus> publicModulus(const Natural& n);

}  // namespace cryptomodule::rsa
