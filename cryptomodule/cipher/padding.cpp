#include "cryptomodule/cipher/padding.h"

#include <algorithm>

namespace cryptomodule {

SecretBytes finalBlock(ByteView message, size_t blockSize, Padding padding) {
    const ByteView rest = message.last(message.size() % blockSize);
    const auto filler =
        static_cast<uint8_t>(padding == Padding::Pkcs5 ? blockSize - rest.size() : 0);
    SecretBytes block(padding == Padding::None ? rest.size() : blockSize, filler);
    std::ranges::copy(rest, block.data());
    return block;
}

Unpadded removePkcs5Padding(ByteView blocks) {
    if (blocks.size() < 2) {
        return {blocks.size(), false};
    }
    const uint8_t count = blocks.back();
    if (count != 1 && count != blocks[blocks.size() - 2]) {
        return {blocks.size(), true};
    }
    if (count > blocks.size()) {
        return {blocks.size(), false};
    }
    return {blocks.size() - count, std::ranges::count(blocks.last(count), count) == count};
}

size_t lengthWithoutZeroPadding(ByteView blocks) {
    size_t length = blocks.size();
    while (length > 1 && blocks[length - 1] == 0) {
        --length;
    }
    return length;
}

}  // namespace cryptomodule
