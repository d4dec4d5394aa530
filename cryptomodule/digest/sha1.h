// SHA-1's bare compression function, on which FIPS 186-2 builds its function G.
#pragma once

#include "cryptomodule/digest/digest.h"

namespace cryptomodule {

using Sha1Chain = std::array<uint32_t, 5>;

inline constexpr Sha1Chain kSha1Initial = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476,
                                           0xC3D2E1F0};

// G(t, c) of FIPS 186-2, appendix 3.3: one compression of c (at most 64 bytes) followed by zeros.
DigestValue fips186G(const Sha1Chain& t, ByteView c);

}  // namespace cryptomodule
