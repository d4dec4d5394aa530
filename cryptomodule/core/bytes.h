// Byte strings as the core passes them around, and storage that wipes itself.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

namespace cryptomodule {

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;
using MutableByteView = std::span<uint8_t>;

inline void wipe(void* data, size_t size) {
    explicit_bzero(data, size);
}

template <typename T>
struct WipingAllocator {
    using value_type = T;
    WipingAllocator() = default;
    template <typename U>
    WipingAllocator(const WipingAllocator<U>&) {}
    T* allocate(size_t count) { return std::allocator<T>().allocate(count); }
    void deallocate(T* data, size_t count) {
        wipe(data, count * sizeof(T));
        std::allocator<T>().deallocate(data, count);
    }
    bool operator==(const WipingAllocator&) const = default;
};

using SecretBytes = std::vector<uint8_t, WipingAllocator<uint8_t>>;

template <typename T, size_t N>
struct SecretArray : std::array<T, N> {
    SecretArray() : std::array<T, N>{} {}
    SecretArray(const SecretArray&) = default;
    SecretArray& operator=(const SecretArray&) = default;
    ~SecretArray() { wipe(this->data(), N * sizeof(T)); }
};

}  // namespace cryptomodule
