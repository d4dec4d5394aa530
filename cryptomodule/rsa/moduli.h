// The Montgomery set-up of the RSA moduli used last. Keys are rebuilt from their records on
// every call; this keeps each modulus's constants, R^2 above all, from one call to the next.
// Entries are found by n, which is public, and are shared and never changed, so that threads
// may use one while another is replaced. The number of entries is bounded.
#pragma once

#include <memory>

#include "cryptomodule/bigint/modulus.h"

namespace cryptomodule::rsa {

struct PrimeModuli {
    Modulus p;
    Modulus q;
};

std::shared_ptr<const Modulus> publicModulus(const Natural& n);

// Those of the primes of n. A stored entry serves only when both primes equal the given ones,
// which is checked in a time that depends on their widths alone.
std::shared_ptr<const PrimeModuli> primeModuli(const Natural& n, const Natural& p,
                                               const Natural& q);

}  // namespace cryptomodule::rsa
