// The compression functions of SHA-1 and SHA-256 on the SHA extensions. Need cpu().sha.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cryptomodule {

void sha1CompressX86(uint32_t* chain, const uint8_t* block, size_t count);
void sha256CompressX86(uint32_t* chain, const uint8_t* block, size_t count);

}  // namespace cryptomodule
