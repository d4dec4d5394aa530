/*
 * Encodes and decodes through the platform's Base64 functions. Decoding tries the whole text first
 * and looks for a usable beginning only when that fails.
 */
#include "common/base64.h"

#include <algorithm>

namespace Util::Base64 {
namespace {

constexpr std::size_t kGroupSize = 4;

bool isDigit(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

std::string_view validPrefix(std::string_view text) {
    const std::size_t digits = std::ranges::find_if_not(text, isDigit) - text.begin();
    const std::size_t whole = digits - digits % kGroupSize;
    // In "QUJDRA==" six digits precede the padding, so one whole group is certain and "RA==" is
    // tried as the last one, giving all eight characters. In "QUJDRA" the rest is too short, and
    // only "QUJD" is kept.
    const std::string_view next = text.substr(whole, kGroupSize);
    const bool isPaddedEnd = next.size() == kGroupSize && platform::fromBase64(next);
    return text.substr(0, isPaddedEnd ? whole + kGroupSize : whole);
}

}  // namespace

std::string EncodeBytes(platform::ByteView bytes) {
    return platform::toBase64(bytes);
}

platform::Bytes DecodeBytes(std::string_view text) {
    if (auto bytes = platform::fromBase64(text)) {
        return std::move(*bytes);
    }
    return platform::fromBase64(validPrefix(text)).value_or(platform::Bytes());
}

std::string Encode(std::string_view bytes) {
    return EncodeBytes(platform::asBytes(bytes));
}

std::string Decode(std::string_view text) {
    return std::string(platform::asText(DecodeBytes(text)));
}

}  // namespace Util::Base64
