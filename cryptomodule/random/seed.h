// A seed for the standard generators.
#pragma once

#include "cryptomodule/digest/digest.h"

namespace cryptomodule {

// 32 bytes: the kernel's random bytes condensed with SHA-256, then stirred with samples of the
// system's state. Its strength is that of the former; without them it throws as fillRandom does.
DigestValue freshSeed();

}  // namespace cryptomodule
