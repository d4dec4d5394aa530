// HMAC (RFC 2104) over any of the digests.
#pragma once

#include "cryptomodule/digest/digest.h"

namespace cryptomodule {

DigestValue hmacOf(const DigestAlgorithm& algorithm, ByteView key, ByteView message);

}  // namespace cryptomodule
