/*
 * Grows and cuts a buffer that is one byte longer than the string, for a closing zero that size()
 * leaves out.
 */
#include "keystead/kit/byte_string.h"

#include <algorithm>
#include <cstring>

namespace keystead::kit {

ByteString ByteString::zeros(size_t size) {
    ByteString result;
    result.resize(size);
    return result;
}

ByteString& ByteString::append(ByteView bytes) {
    if (bytes.empty()) {
        return *this;
    }
    const size_t oldSize = size();
    const size_t needed = oldSize + bytes.size() + 1;
    // The old block outlives the copy, since `bytes` may point into it.
    platform::SecretBytes old;
    if (needed > bytes_.capacity()) {
        old.swap(bytes_);
        // Adding 1 byte to 10 needs 12 and reserves 20, so repeated small appends seldom move the
        // bytes.
        bytes_.reserve(std::max(needed, 2 * oldSize));
    }
    bytes_.resize(needed);
    if (!old.empty()) {
        std::memcpy(data(), old.data(), oldSize);
    }
    std::memmove(data() + oldSize, bytes.data(), bytes.size());
    return *this;
}

void ByteString::resize(size_t size) {
    if (size < this->size()) {
        std::fill(begin() + size, end(), uint8_t{0});
    }
    // Without a buffer, resizing to 0 allocates nothing.
    if (size > 0 || !bytes_.empty()) {
        bytes_.resize(size + 1);
    }
}

}  // namespace keystead::kit
