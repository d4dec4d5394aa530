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

// Whole blocks whose last one ends in 1 to `blockSize` bytes, each of that value. Anything else,
// none or zero blocks among it, is not valid. Whether the padding is good, and its length when it
// is, are all that the time taken depends on.
Unpadded removePkcs5Padding(ByteView blocks, size_t blockSize);

// The length without trailing zeros, but never without the first byte.
size_t lengthWithoutZeroPadding(ByteView blocks);

}  // namespace cryptomodule
