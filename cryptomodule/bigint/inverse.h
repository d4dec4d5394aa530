// Modular inversion in constant time, by the division steps of Bernstein and Yang
// ("Fast constant-time gcd computation and modular inversion", 2019).
#pragma once

#include <optional>

#include "cryptomodule/bigint/natural.h"

namespace cryptomodule {

// `modulus` is odd and has `bits` bits; `value` is below it. Reveals only whether an inverse
// exists. The result has the modulus's width.
std::optional<Natural> invertModuloOdd(const Natural& value, const Natural& modulus, size_t bits);

}  // namespace cryptomodule
