#include "cryptomodule/cipher/padding.h"

#include <algorithm>

#include "cryptomodule/bigint/limbs.h"

namespace cryptomodule {

SecretBytes finalBlock(ByteView message, size_t blockSize, Padding padding) {
    const ByteView rest = message.last(message.size() % blockSize);
    const auto filler =
        static_cast<uint8_t>(padding == Padding::Pkcs5 ? blockSize - rest.size() : 0);
    SecretBytes block(padding == Padding::None ? rest.size() : blockSize, filler);
    std::ranges::copy(rest, block.data());
    return block;
}

Unpadded removePkcs5Padding(ByteView blocks, size_t blockSize) {
    if (blockSize == 0 || blocks.size() < blockSize || blocks.size() % blockSize != 0) {
        return {blocks.size(), false};
    }
    // Every byte of the last block is read, whatever the padding says.
    const ByteView last = blocks.last(blockSize);
    const Limb count = last.back();
    Mask valid = ~maskIfZero(count) & maskFromBit((count - 1 - blockSize) >> (kLimbBits - 1));
    for (size_t i = 0; i < blockSize; ++i) {
        Limb distance = blockSize - i;  // from the end, 1 for the last byte
        // Keeps the optimiser from counting the loop by the padding's length.
        asm("" : "+r"(distance));
        const Mask inPadding = maskFromBit((count - distance) >> (kLimbBits - 1)) ^ ~Mask{0};
        valid &= ~inPadding | maskIfEqual(last[i], count);
    }
    // A bad padding leaves its bytes in place, cut where its last byte says, as far as it can be.
    const bool good = revealed(valid);
    const auto cut = static_cast<size_t>(reveal(count));
    return {cut <= blocks.size() ? blocks.size() - cut : blocks.size(), good};
}

size_t lengthWithoutZeroPadding(ByteView blocks) {
    size_t length = blocks.size();
    while (length > 1 && blocks[length - 1] == 0) {
        --length;
    }
    return length;
}

}  // namespace cryptomodule
