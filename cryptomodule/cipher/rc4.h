// The stream cipher RC4.
#pragma once

#include "cryptomodule/core/bytes.h"

namespace cryptomodule {

// XORs `in` with the start of the keystream. The key is not empty; its first 256 bytes count.
void rc4(ByteView key, ByteView in, uint8_t* out);

}  // namespace cryptomodule
