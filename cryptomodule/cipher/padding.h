// Padding of a message's last block, and its removal.
#pragma once

#include "cryptomodule/core/bytes.h"

namespace cryptomodule {

enum class Padding { None, Pkcs5, Zeros };

// The block that completes a message: what is left after its whole blocks, then at least one byte
// of padding. Without padding, only what is left.
SecretBytes finalBlock(ByteView message, size_t blockSize, Padding padding);

struct Unpadded {
    size_t length;
    bool valid;
};

// Lenient, because stored data may have no padding: when the last byte is not 1 and differs from
// the one before it, everything is the message. Takes time that depends on the data.
Unpadded removePkcs5Padding(ByteView blocks);

// The length without trailing zeros, but never without the first byte.
size_t lengthWithoutZeroPadding(ByteView blocks);

}  // namespace cryptomodule
