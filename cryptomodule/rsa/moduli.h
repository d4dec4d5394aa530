// The Montgomery set-up of the RSA moduli used last. Keys are rebuilt from their records on
// every call; this keeps each public modulus's constants, R^2 above all, from one call to the
// next. The primes of private keys are never kept: their set-up is made and wiped per call.
// Entries are found by n, which is public, and are shared and never changed, so that threads
// may use one while another is replaced. The number of entries is bounded.
#pragma once

#include <memory>

#include "cryptomodule/bigint/modulus.h"

namespace cryptomodule::rsa {

std::shared_ptr<const Modulus> publicModulus(const Natural& n);

}  // namespace cryptomodule::rsa
