// Random bytes from the kernel, in any quantity. There is no pool, so threads and forked children
// share nothing. Failure throws Error(CRYPT_ERR_RANDOM_TEST).
#pragma once

#include "cryptomodule/core/bytes.h"

namespace cryptomodule {

void fillRandom(MutableByteView out);

SecretBytes randomBytes(size_t count);

}  // namespace cryptomodule
