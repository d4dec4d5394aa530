#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/secret.h"

// Narrow strings hold CP949, the Korean code page, because passwords, signed bytes and peers depend
// on it. The second byte of a Korean character can be an ASCII letter, so use the case functions
// here, never tolower() or strcasecmp().
namespace platform {

/// What is not CP949 becomes "?".
std::string toUtf8(std::string_view ansi);

/// What is not UTF-8, or not in CP949, becomes one "?" for each character.
std::string fromUtf8(std::string_view utf8);

/// fromUtf8() for a password: leaves no copy behind.
SecretString secretFromUtf8(std::string_view utf8);

bool isUtf8(std::string_view text);

/// The length of the first character of a text that is not empty: 1 for a broken one.
size_t ansiCharacterSize(std::string_view ansi);
size_t utf8CharacterSize(std::string_view utf8);

/// Only ASCII letters change.
std::string toLower(std::string_view ansi);
std::string toUpper(std::string_view ansi);
bool equalsIgnoringCase(std::string_view a, std::string_view b);

/// Without leading and trailing blanks, tabs and line ends.
std::string_view trimmed(std::string_view text);

template <size_t size>
struct Utf8Literal {
    constexpr Utf8Literal(const char (&literal)[size]) { std::copy_n(literal, size, text); }
    char text[size]{};
};

}  // namespace platform

/// `"인증서"_ko` is that text in CP949, converted once. It lives as long as its program or library.
template <platform::Utf8Literal literal>
const std::string& operator""_ko() {
    static const std::string converted = platform::fromUtf8(literal.text);
    return converted;
}
