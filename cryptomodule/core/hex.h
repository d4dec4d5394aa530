// Constant bytes written as hexadecimal text, decoded by the compiler.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cryptomodule {

template <size_t N>
consteval std::array<uint8_t, N / 2> hexBytes(const char (&text)[N]) {
    static_assert(N % 2 == 1, "two digits to a byte");
    constexpr std::string_view kDigits = "0123456789abcdef";
    // A character that is no digit is not found, and using that position stops the compilation.
    const auto value = [&](char digit) {
        const size_t position =
            kDigits.find(digit >= 'A' && digit <= 'F' ? digit - 'A' + 'a' : digit);
        return kDigits.size() - kDigits.substr(position).size();
    };
    std::array<uint8_t, N / 2> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(value(text[2 * i]) << 4 | value(text[2 * i + 1]));
    }
    return bytes;
}

}  // namespace cryptomodule
