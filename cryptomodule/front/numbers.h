// Between bytes and the module's records, for the front's own files.
#pragma once

#include "cryptomodule/api/records.h"
#include "platform/bytes.h"
#include "platform/secret.h"

namespace zevra_crypt::numbers {

/// Without its leading zero bytes.
platform::ByteView significant(platform::ByteView magnitude);

/// The words that the magnitude needs.
size_t wordsOf(platform::ByteView magnitude);

/// Exactly `words` words, least significant first; fails with CRYPT_ERR_INVALID_PARAMETER when
/// the magnitude needs more.
void store(_KLongInteger& record, platform::ByteView magnitude, size_t words);
void store(_KLongInteger& record, platform::ByteView magnitude);

/// The magnitude, without leading zero bytes.
platform::Bytes bytesOf(const _KLongInteger& record);
platform::SecretBytes secretBytesOf(const _KLongInteger& record);

/// A record that the module only reads. An empty input still has a pointer, which the module
/// requires.
_KOctetString input(platform::ByteView bytes);

}  // namespace zevra_crypt::numbers
