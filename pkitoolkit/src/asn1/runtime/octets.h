// The owned bytes behind every string, number, identifier and time of an ASN.1 value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "pkitoolkit/src/asn1/runtime/errors.h"
#include "platform/bytes.h"

namespace asn1 {

/// Any value may be a key, so the bytes are wiped when they are released. Short values lie inside
/// the object: pointers and views last only until it is changed, moved or destroyed.
class PKI_API Octets : public Allocated {
public:
    constexpr Octets() = default;
    explicit Octets(platform::ByteView bytes);
    Octets(const Octets& other) : Octets(other.bytes()) {}
    Octets(Octets&& other) noexcept;
    Octets& operator=(const Octets& other);
    Octets& operator=(Octets&& other) noexcept;
    ~Octets() { clear(); }

    void set(platform::ByteView bytes);
    void set(size_t length, const void* bytes) {
        set({static_cast<const uint8_t*>(bytes), length});
    }
    void clear() noexcept;

    size_t length() const { return size_; }
    bool empty() const { return size_ == 0; }

    /// Null when empty; otherwise a zero byte follows the value.
    const uint8_t* get_buffer() const { return empty() ? nullptr : data(); }
    uint8_t* get_buffer() { return empty() ? nullptr : data(); }

    platform::ByteView bytes() const { return {data(), size_}; }
    std::string_view text() const { return platform::asText(bytes()); }

    bool operator==(const Octets& other) const { return text() == other.text(); }

protected:
    /// For constants, which are then ready before any code runs. They must be short.
    constexpr explicit Octets(std::initializer_list<uint8_t> bytes) {
        for (const uint8_t byte : bytes) {
            storage_.local[size_++] = byte;
        }
    }

private:
    static constexpr size_t kLocalCapacity = 23;

    bool isLocal() const { return size_ <= kLocalCapacity; }
    const uint8_t* data() const { return isLocal() ? storage_.local : storage_.heap; }
    uint8_t* data() { return isLocal() ? storage_.local : storage_.heap; }
    void takeFrom(Octets& other) noexcept;

    size_t size_ = 0;
    union {
        uint8_t local[kLocalCapacity + 1];
        uint8_t* heap;
    } storage_{};
};

}  // namespace asn1
