// Message digests through the module's exports.
#pragma once

#include "cryptomodule/api/codes.h"
#include "platform/bytes.h"

namespace zevra_crypt {

/// `hash` is one of CRYPT_HASH_*. Fails with the module's code, for example for MD5 in the
/// approved mode.
platform::Bytes digest(AlgorithmID hash, platform::ByteView data);

}  // namespace zevra_crypt
