// Square roots modulo an odd prime, of public values.
#pragma once

#include <optional>

#include "cryptomodule/bigint/natural.h"

namespace cryptomodule {

// One of the two roots, or nothing when there is none. The modulus may come from a certificate:
// for one that is not an odd prime the search still ends, and a root that it returns is a root.
std::optional<Natural> squareRoot(const Natural& value, const Natural& prime);

}  // namespace cryptomodule
