#pragma once

#include <string.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

// Containers for keys, passwords and PINs, which leave no copy in freed memory. Header-only, so
// that the cryptographic module can use them without linking anything.
namespace platform {

/// Zeroes memory in a way that the optimiser may not remove.
inline void wipe(void* memory, size_t size) {
    if (size != 0) {
        explicit_bzero(memory, size);
    }
}

template <typename T>
struct WipingAllocator {
    using value_type = T;

    WipingAllocator() = default;
    template <typename U>
    WipingAllocator(const WipingAllocator<U>&) {}

    T* allocate(size_t count) { return std::allocator<T>().allocate(count); }

    void deallocate(T* memory, size_t count) {
        wipe(memory, count * sizeof(T));
        std::allocator<T>().deallocate(memory, count);
    }

    friend bool operator==(WipingAllocator, WipingAllocator) { return true; }
};

template <typename T>
using SecretVector = std::vector<T, WipingAllocator<T>>;

using SecretBytes = SecretVector<uint8_t>;

inline SecretBytes toSecret(std::span<const uint8_t> bytes) {
    return {bytes.begin(), bytes.end()};
}

/// Compares in a time that depends on the lengths alone.
inline bool equalInConstantTime(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    if (a.size() != b.size()) {
        return false;
    }
    volatile uint8_t difference = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        difference = difference | (a[i] ^ b[i]);
    }
    return difference == 0;
}

/// A secret text. It is no std::basic_string, because that keeps short texts inside the object,
/// where no allocator wipes them.
class SecretString {
public:
    SecretString() = default;
    SecretString(std::string_view text) { append(text); }
    SecretString(const char* text) : SecretString(std::string_view(text ? text : "")) {}

    void append(std::string_view text) {
        SecretVector<char> joined;
        joined.reserve(size() + text.size() + 1);
        joined.assign(c_str(), c_str() + size());
        joined.insert(joined.end(), text.begin(), text.end());
        joined.push_back('\0');
        terminated_.swap(joined);
    }

    void clear() { SecretVector<char>().swap(terminated_); }

    bool empty() const { return size() == 0; }
    size_t size() const { return terminated_.empty() ? 0 : terminated_.size() - 1; }
    const char* c_str() const { return terminated_.empty() ? "" : terminated_.data(); }
    std::string_view view() const { return {c_str(), size()}; }
    operator std::string_view() const { return view(); }

    std::span<const uint8_t> bytes() const {
        return {reinterpret_cast<const uint8_t*>(c_str()), size()};
    }

    friend bool operator==(const SecretString& a, const SecretString& b) {
        return equalInConstantTime(a.bytes(), b.bytes());
    }

private:
    SecretVector<char> terminated_;
};

}  // namespace platform
