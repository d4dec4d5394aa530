// The byte string in which the certificate manager passes bytes and CP949 texts. It owns its
// bytes, keeps a zero byte behind them, and wipes them on release, so it may hold keys and
// passwords. Header-only, because hosts of the library make their inputs with it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/bytes.h"
#include "platform/secret.h"

namespace keystead::kit {

using platform::ByteView;

class ByteString {
public:
    using value_type = uint8_t;
    using iterator = uint8_t*;
    using const_iterator = const uint8_t*;

    ByteString() = default;
    explicit ByteString(ByteView bytes) { append(bytes); }
    ByteString(std::string_view text) { append(text); }
    ByteString(const std::string& text) { append(text); }
    // A null pointer counts as an empty text. Always inline, so that a host of the manager's
    // library carries no copy of it.
    [[gnu::always_inline]] ByteString(const char* text) {
        append(std::string_view(text ? text : ""));
    }

    static ByteString zeros(size_t size);

    size_t size() const { return bytes_.empty() ? 0 : bytes_.size() - 1; }
    bool empty() const { return size() == 0; }
    uint8_t* data() { return bytes_.data(); }
    const uint8_t* data() const { return bytes_.data(); }
    iterator begin() { return data(); }
    iterator end() { return data() + size(); }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + size(); }
    uint8_t& operator[](size_t index) { return bytes_[index]; }
    uint8_t operator[](size_t index) const { return bytes_[index]; }

    ByteView view() const { return {data(), size()}; }
    std::string_view text() const { return {c_str(), size()}; }
    // A copy that is not wiped: not for secrets.
    std::string str() const { return std::string(text()); }
    const char* c_str() const {
        return bytes_.empty() ? "" : reinterpret_cast<const char*>(bytes_.data());
    }

    // The appended bytes may be part of this string.
    ByteString& append(ByteView bytes);
    ByteString& append(std::string_view text) { return append(platform::asBytes(text)); }
    ByteString& operator+=(const ByteString& other) { return append(other.view()); }
    // New bytes are zero; bytes that are cut off are wiped.
    void resize(size_t size);
    void reserve(size_t size) { bytes_.reserve(size + 1); }
    void clear() { resize(0); }

    friend bool operator==(const ByteString& a, const ByteString& b) {
        return a.text() == b.text();
    }
    friend ByteString operator+(ByteString a, const ByteString& b) {
        a += b;
        return a;
    }

private:
    platform::SecretBytes bytes_;
};

inline ByteString ByteString::zeros(size_t size) {
    ByteString result;
    result.resize(size);
    return result;
}

inline ByteString& ByteString::append(ByteView bytes) {
    if (bytes.empty()) {
        return *this;
    }
    const size_t oldSize = size();
    const size_t needed = oldSize + bytes.size() + 1;
    // The old block outlives the copy, since `bytes` may point into it.
    platform::SecretBytes old;
    if (needed > bytes_.capacity()) {
        old.swap(bytes_);
        bytes_.reserve(std::max(needed, 2 * oldSize));
    }
    bytes_.resize(needed);
    if (!old.empty()) {
        std::memcpy(data(), old.data(), oldSize);
    }
    std::memmove(data() + oldSize, bytes.data(), bytes.size());
    return *this;
}

inline void ByteString::resize(size_t size) {
    if (size < this->size()) {
        std::fill(begin() + size, end(), uint8_t{0});
    }
    if (size > 0 || !bytes_.empty()) {
        bytes_.resize(size + 1);
    }
}

}  // namespace keystead::kit

namespace keystead {
using kit::ByteString;
using kit::ByteView;
}  // namespace keystead
