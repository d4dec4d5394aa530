// Random integers from the system's secure source; its failure is thrown.
#pragma once

#include "cryptomodule/bigint/natural.h"

namespace cryptomodule {

// Uniform among the numbers of exactly `bits` (at least 1) bits.
Natural randomOfBitLength(size_t bits);

// Uniform in 1 to limit - 1. Throws the invalid-parameter error when that range is empty.
Natural randomBelow(const Natural& limit);

}  // namespace cryptomodule
