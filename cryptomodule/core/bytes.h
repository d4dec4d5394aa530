// Byte strings as the core passes them around, and storage that wipes itself. Of platform/ the
// module uses only what its headers define inline.
#pragma once

#include <array>
#include <cstring>

#include "platform/bytes.h"
#include "platform/secret.h"

namespace cryptomodule {

using platform::Bytes;
using platform::ByteView;
using platform::SecretBytes;
using platform::SecretVector;
using platform::wipe;
using platform::WipingAllocator;

using MutableByteView = std::span<uint8_t>;

// Starts as zeros.
template <typename T, size_t N>
struct SecretArray : std::array<T, N> {
    SecretArray() : std::array<T, N>{} {}
    SecretArray(const SecretArray&) = default;
    SecretArray& operator=(const SecretArray&) = default;
    ~SecretArray() { wipe(this->data(), N * sizeof(T)); }
};

}  // namespace cryptomodule
