#include "platform/bytes.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace platform {
namespace {

constexpr std::string_view kBase64Digits =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr uint8_t kNoDigit = 0xFF;

constexpr auto kBase64Values = [] {
    std::array<uint8_t, 256> values{};
    values.fill(kNoDigit);
    for (uint8_t value = 0; const char digit : kBase64Digits) {
        values[digit] = value++;
    }
    return values;
}();

}  // namespace

std::string toHex(ByteView bytes, LetterCase letters) {
    const char* digits = letters == LetterCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    text.reserve(2 * bytes.size());
    for (const uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

std::optional<Bytes> fromHex(std::string_view digits) {
    if (digits.size() % 2 != 0) {
        return std::nullopt;
    }
    Bytes bytes(digits.size() / 2);
    const char* pair = digits.data();
    for (uint8_t& byte : bytes) {
        if (std::from_chars(pair, pair + 2, byte, 16).ptr != pair + 2) {
            return std::nullopt;
        }
        pair += 2;
    }
    return bytes;
}

std::string toBase64(ByteView bytes) {
    std::string text((bytes.size() + 2) / 3 * 4, '\0');
    char* out = text.data();
    const auto put = [&out](const uint8_t* in) {
        const uint32_t group = in[0] << 16 | in[1] << 8 | in[2];
        out[0] = kBase64Digits[group >> 18];
        out[1] = kBase64Digits[group >> 12 & 0x3F];
        out[2] = kBase64Digits[group >> 6 & 0x3F];
        out[3] = kBase64Digits[group & 0x3F];
        out += 4;
    };
    for (; bytes.size() >= 3; bytes = bytes.subspan(3)) {
        put(bytes.data());
    }
    if (!bytes.empty()) {
        std::array<uint8_t, 3> last{};
        std::copy(bytes.begin(), bytes.end(), last.begin());
        put(last.data());
        std::fill(out - (3 - bytes.size()), out, '=');
    }
    return text;
}

std::optional<Bytes> fromBase64(std::string_view text) {
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    for (int padding = 0; padding < 2 && text.ends_with('='); ++padding) {
        text.remove_suffix(1);
    }
    Bytes bytes(text.size() * 3 / 4);
    uint8_t* out = bytes.data();
    // Four digits make three bytes; what is left after the last four, one at a time.
    const auto digits = asBytes(text);
    std::size_t whole = 0;
    for (; whole + 4 <= digits.size(); whole += 4) {
        const uint32_t a = kBase64Values[digits[whole]];
        const uint32_t b = kBase64Values[digits[whole + 1]];
        const uint32_t c = kBase64Values[digits[whole + 2]];
        const uint32_t d = kBase64Values[digits[whole + 3]];
        if ((a | b | c | d) >= 64) {  // One of them is kNoDigit.
            return std::nullopt;
        }
        const uint32_t group = a << 18 | b << 12 | c << 6 | d;
        *out++ = static_cast<uint8_t>(group >> 16);
        *out++ = static_cast<uint8_t>(group >> 8);
        *out++ = static_cast<uint8_t>(group);
    }
    uint32_t pending = 0;
    int pendingBits = 0;
    for (const uint8_t digit : digits.subspan(whole)) {
        if (kBase64Values[digit] == kNoDigit) {
            return std::nullopt;
        }
        pending = pending << 6 | kBase64Values[digit];
        pendingBits += 6;
        if (pendingBits >= 8) {
            pendingBits -= 8;
            *out++ = static_cast<uint8_t>(pending >> pendingBits);
        }
    }
    return bytes;
}

}  // namespace platform
