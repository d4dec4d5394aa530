// The leaf values of ASN.1: strings of bytes, bits and wide characters, big integers and times.
// Each owns its contents and is copied, moved and compared as a value. None checks what it is
// given: that happens when it is encoded.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "pkitoolkit/src/asn1/runtime/octets.h"
#include "platform/secret.h"

/// An OCTET STRING, a string of 8-bit characters, or an ANY (tag, length and contents).
class PKI_API OssString : public asn1::Octets {
public:
    OssString() = default;
    OssString(platform::ByteView bytes) : Octets(bytes) {}
    OssString(std::string_view text) : Octets(platform::asBytes(text)) {}
    OssString(const char* text) : OssString(std::string_view(text != nullptr ? text : "")) {}
    OssString(size_t length, const void* bytes)
        : Octets(platform::ByteView(static_cast<const uint8_t*>(bytes), length)) {}

    bool operator==(const OssString&) const = default;
};

/// An INTEGER of any length, as its contents octets: big-endian two's complement. It may be built
/// with redundant leading bytes; the encoder drops them, and a decoded value has none.
class PKI_API OssHugeInt : public asn1::Octets {
public:
    OssHugeInt() = default;
    explicit OssHugeInt(int64_t value);
    explicit OssHugeInt(platform::ByteView contents) : Octets(contents) {}
    OssHugeInt(size_t length, const void* contents)
        : Octets(platform::ByteView(static_cast<const uint8_t*>(contents), length)) {}

    /// From an unsigned big-endian number, in the shortest form.
    static OssHugeInt fromUnsigned(platform::ByteView magnitude);

    bool operator==(const OssHugeInt&) const = default;
};

/// A BIT STRING. Bit 0 is the most significant bit of the first byte.
class PKI_API OssBitString : public asn1::Allocated {
public:
    OssBitString() = default;
    OssBitString(platform::ByteView wholeBytes) { set(wholeBytes.size() * 8, wholeBytes.data()); }
    OssBitString(size_t bitCount, const void* bytes) { set(bitCount, bytes); }

    /// Just long enough for the highest of the bit numbers.
    static OssBitString withBits(std::initializer_list<size_t> numbers);

    void set(size_t bitCount, const void* bytes);
    void clear() noexcept { octets_.clear(); }

    /// False for a bit beyond the end.
    bool bit(size_t number) const;
    /// Lengthens the string if need be.
    void setBit(size_t number);

    /// In bits.
    size_t length() const { return empty() ? 0 : octets_.length() * 8 - unusedBits_; }
    bool empty() const { return octets_.empty(); }
    const uint8_t* get_buffer() const { return octets_.get_buffer(); }
    platform::ByteView bytes() const { return octets_.bytes(); }

    bool operator==(const OssBitString& other) const {
        return length() == other.length() && octets_ == other.octets_;
    }

private:
    asn1::Octets octets_;
    uint8_t unusedBits_ = 0;  // The last so many bits of the last byte; they are kept zero.
};

namespace asn1 {

/// A time, as the text that the encoding carries. An OPTIONAL time is absent when it is empty.
class PKI_API TimeText : public Octets {
public:
    TimeText() = default;
    explicit TimeText(std::string_view text) : Octets(platform::asBytes(text)) {}

    void set_value(std::string_view text) { set(platform::asBytes(text)); }
    /// "" when empty.
    const char* get_value() const { return text().data(); }
};

/// Characters of 16 or 32 bits, in the machine's byte order.
template <typename Char>
class PKI_API WideString : public Allocated {
public:
    WideString() = default;
    WideString(std::span<const Char> characters)
        : characters_(characters.begin(), characters.end()) {}
    WideString(size_t length, const Char* characters)
        : characters_(characters, characters + length) {}

    void set(size_t length, const Char* characters) { *this = WideString(length, characters); }
    void clear() { *this = WideString(); }

    size_t length() const { return characters_.size(); }
    bool empty() const { return characters_.empty(); }
    const Char* get_buffer() const { return characters_.data(); }
    std::span<const Char> characters() const { return characters_; }

    bool operator==(const WideString&) const = default;

private:
    platform::SecretVector<Char> characters_;
};

}  // namespace asn1

/// "YYMMDDhhmmssZ"
class PKI_API OssUTCTime : public asn1::TimeText {
public:
    using TimeText::TimeText;
};

/// "YYYYMMDDhhmmssZ"
class PKI_API OssGeneralizedTime : public asn1::TimeText {
public:
    using TimeText::TimeText;
};

class PKI_API OssBMPString : public asn1::WideString<uint16_t> {
public:
    using WideString::WideString;
};

class PKI_API OssUniversalString : public asn1::WideString<uint32_t> {
public:
    using WideString::WideString;
};
