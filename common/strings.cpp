#include "common/strings.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/bytes.h"
#include "platform/code_page.h"

namespace Util::String {
namespace {

constexpr std::string_view kBlanks = " \t\n\v\f\r\a\b";

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string mapped(std::string_view text, char (*mapping)(char)) {
    std::string result(text);
    std::ranges::transform(result, result.begin(), mapping);
    return result;
}

std::string_view beforeNul(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

}  // namespace

std::string ToLower(std::string_view text) {
    return mapped(text, lower);
}

std::string ToUpper(std::string_view text) {
    return mapped(text, upper);
}

bool EqualsNoCase(std::string_view left, std::string_view right) {
    return std::ranges::equal(left, right, {}, upper, upper);
}

bool ContainsNoCase(std::span<const std::string> list, std::string_view value) {
    return std::ranges::any_of(list, [&](const auto& item) { return EqualsNoCase(item, value); });
}

std::string Trim(std::string_view text) {
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(first, text.find_last_not_of(kBlanks) - first + 1));
}

std::vector<std::string> Split(std::string_view text, char separator) {
    const std::string trimmed = Trim(text);
    if (trimmed.empty()) {
        return {trimmed};
    }
    std::vector<std::string> pieces = SplitByString(trimmed, {&separator, 1});
    std::ranges::transform(pieces, pieces.begin(), Trim);
    return pieces;
}

std::vector<std::string> SplitByString(std::string_view text, std::string_view delimiter) {
    if (delimiter.empty()) {
        return {std::string(text)};
    }
    std::vector<std::string> pieces;
    while (!text.empty()) {
        const std::string_view piece = text.substr(0, text.find(delimiter));
        if (!piece.empty()) {
            pieces.emplace_back(piece);
        }
        text.remove_prefix(std::min(piece.size() + delimiter.size(), text.size()));
    }
    return pieces;
}

int ToInt(const std::string& text) {
    const long number = std::strtol(text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(number, INT_MIN, INT_MAX));
}

std::string FromInt(int number) {
    return std::to_string(number);
}

std::string FromDouble(double number) {
    const double held = std::isnan(number) ? 0 : std::clamp<double>(number, INT_MIN, INT_MAX);
    return FromInt(static_cast<int>(held));
}

std::string Utf8ToAnsi(std::string_view text) {
    return platform::fromUtf8(beforeNul(text));
}

std::string AnsiToUtf8(std::string_view text) {
    return platform::toUtf8(beforeNul(text));
}

namespace {

// Eight bytes at a time, since every answer passes here whole: a word is plain when none of its
// bytes has the high bit or is zero, which leaves a carry at the high bit of a subtraction.
bool isPlainAscii(std::string_view text) {
    constexpr std::uint64_t kOnes = 0x0101010101010101U;
    constexpr std::uint64_t kHigh = 0x8080808080808080U;
    std::size_t at = 0;
    for (std::uint64_t word = 0; at + sizeof word <= text.size(); at += sizeof word) {
        std::memcpy(&word, text.data() + at, sizeof word);
        if (((word | ((word - kOnes) & ~word)) & kHigh) != 0) {
            return false;
        }
    }
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(at), text.end(),
                       [](char c) { return c != '\0' && static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string TakeAnsiToUtf8(std::string text) {
    return isPlainAscii(text) ? std::move(text) : AnsiToUtf8(text);
}

std::string ToHex(std::string_view bytes) {
    return platform::toHex(platform::asBytes(bytes));
}

std::string Mask(std::string_view secret) {
    return std::string(secret.size(), '*');
}

}  // namespace Util::String
