// The record that holds the private key of the secure channel:
//
//      0  first seed, 32 characters      32  the key file's password, SEED-CBC under that seed
//     64  second seed, 32 characters     96  an EncryptedPrivateKeyInfo, SEED-CBC under that seed
//
// The record unwraps itself, so it must be guarded like the key.
#pragma once

#include <cstddef>

#include "common/openssl.h"
#include "platform/bytes.h"

namespace common::AgentKeyBlob {

inline constexpr std::size_t kSize = 1456;

/// Empty for a record of another size or without a key in it. Throws crypto::CryptoException when
/// a SEED stage does not decipher.
crypto::Key unwrap(platform::ByteView record);

/// A record with a new RSA-2048 key.
platform::SecretBytes generate();

}  // namespace common::AgentKeyBlob
