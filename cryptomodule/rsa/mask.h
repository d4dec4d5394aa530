// The mask generation function of OAEP and PSS.
#pragma once

#include "cryptomodule/core/bytes.h"

namespace cryptomodule::rsa {

// XORs the mask of `seed` into `data`. Each block of the mask is a SHA-1 digest, cut or extended
// with zeros to the scheme's hash size, so this is MGF1 only for SHA-1. Existing signatures and
// ciphertexts depend on it.
void applyMask(MutableByteView data, ByteView seed, size_t hashSize);

}  // namespace cryptomodule::rsa
