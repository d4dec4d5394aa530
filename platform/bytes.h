#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Byte containers and their plain text encodings.
namespace platform {

using Bytes = std::vector<uint8_t>;

/// Bytes that someone else owns.
using ByteView = std::span<const uint8_t>;

inline ByteView asBytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

inline std::string_view asText(ByteView bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

inline Bytes toBytes(ByteView bytes) {
    return {bytes.begin(), bytes.end()};
}

inline Bytes toBytes(std::string_view text) {
    return toBytes(asBytes(text));
}

enum class LetterCase { Lower, Upper };

std::string toHex(ByteView bytes, LetterCase letters = LetterCase::Lower);

/// Nothing unless the text is an even number of hexadecimal digits.
std::optional<Bytes> fromHex(std::string_view digits);

/// RFC 4648, padded, on one line.
std::string toBase64(ByteView bytes);

/// Nothing unless the text is padded Base64 without white space.
std::optional<Bytes> fromBase64(std::string_view text);

}  // namespace platform
