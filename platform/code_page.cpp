/*
 * Converts between CP949 and UTF-8 with iconv and handles CP949 text by whole characters. Both
 * directions share convert, which tries the text in one go and, when that fails, repeats it
 * character by character with '?' for what cannot be converted. The two functions that measure a
 * character also carry the case changes and the UTF-8 check, so a change to their rules reaches
 * all of these.
 */
#include "platform/code_page.h"

#include <iconv.h>

#include <cerrno>
#include <system_error>

#include "platform/c_handle.h"

namespace platform {
namespace {

struct Conversion {
    const char* from;
    const char* to;
    // Measures a character in the encoding of `from`, since it steps through the input.
    size_t (*characterSize)(std::string_view);
};

constexpr Conversion kToUtf8{"CP949", "UTF-8", ansiCharacterSize};
constexpr Conversion kFromUtf8{"UTF-8", "CP949", utf8CharacterSize};

// Past the end it yields 0, which is no valid trail byte in either encoding, so a character cut
// off at the end measures as one byte.
uint8_t byteAt(std::string_view text, size_t index) {
    return index < text.size() ? static_cast<uint8_t>(text[index]) : 0;
}

bool inRange(uint8_t byte, uint8_t lowest, uint8_t highest) {
    return byte >= lowest && byte <= highest;
}

bool isAscii(std::string_view text) {
    uint8_t bits = 0;
    for (const char c : text) {
        bits |= static_cast<uint8_t>(c);
    }
    return bits < 0x80;
}

template <typename Text>
Text convert(std::string_view text, const Conversion& conversion) {
    // ASCII is the same in both encodings, so such text, the empty one included, needs no
    // converter.
    if (isAscii(text)) {
        return {text.begin(), text.end()};
    }
    iconv_t opened = iconv_open(conversion.to, conversion.from);
    if (opened == reinterpret_cast<iconv_t>(-1)) {
        throw std::system_error(errno, std::generic_category(), "iconv has no CP949");
    }
    const CHandle<void, iconv_close> converter(opened);

    // At worst two bytes become three.
    Text result(text.size() + text.size() / 2 + 1, '\0');
    char* in = const_cast<char*>(text.data());
    char* out = result.data();
    size_t inLeft = text.size();
    size_t outLeft = result.size();
    // The first pass may have written part of the result, so the second starts over with input,
    // output and both counts.
    if (iconv(opened, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1)) {
        // glibc takes some unassigned pairs without a trace, so the place where it stopped need
        // not be where the failing character starts. One character at a time shows which fails.
        iconv(opened, nullptr, nullptr, nullptr, nullptr);
        in = const_cast<char*>(text.data());
        out = result.data();
        inLeft = text.size();
        outLeft = result.size();
        while (inLeft > 0) {
            size_t characterLeft = conversion.characterSize({in, inLeft});
            inLeft -= characterLeft;
            // On failure, characterLeft holds what iconv left unread of this character. Skipping
            // that much lands on the next one, and the reset clears any state left by the failure.
            if (iconv(opened, &in, &characterLeft, &out, &outLeft) == static_cast<size_t>(-1)) {
                iconv(opened, nullptr, nullptr, nullptr, nullptr);
                in += characterLeft;
                *out++ = '?';
                --outLeft;
            }
        }
    }
    result.resize(result.size() - outLeft);
    return result;
}

std::string withLettersMoved(std::string_view ansi, char from, char to) {
    std::string result(ansi);
    // Steps by whole characters because the second byte of a CP949 pair can be an ASCII letter: in
    // 81 41 the 41 is not an 'A' and must stay, or the pair would become another character.
    for (size_t i = 0; i < ansi.size(); i += ansiCharacterSize(ansi.substr(i))) {
        if (result[i] >= from && result[i] < from + 26) {
            result[i] = static_cast<char>(result[i] - from + to);
        }
    }
    return result;
}

}  // namespace

std::string toUtf8(std::string_view ansi) {
    return convert<std::string>(ansi, kToUtf8);
}

std::string fromUtf8(std::string_view utf8) {
    return convert<std::string>(utf8, kFromUtf8);
}

SecretString secretFromUtf8(std::string_view utf8) {
    // The intermediate buffer is a secret container too, so the converted text does not pass
    // through an ordinary string.
    const auto ansi = convert<SecretVector<char>>(utf8, kFromUtf8);
    return std::string_view(ansi.data(), ansi.size());
}

bool isUtf8(std::string_view text) {
    while (!text.empty()) {
        const size_t size = utf8CharacterSize(text);
        // utf8CharacterSize reports 1 both for ASCII and for a byte that starts no complete
        // sequence; the high bit tells them apart.
        if (size == 1 && byteAt(text, 0) >= 0x80) {
            return false;
        }
        text.remove_prefix(size);
    }
    return true;
}

// A lead byte without a proper trail byte counts as a single character, so callers move on by at
// least one byte. B0 A1 gives 2, while B0 20 gives 1 and the space stays a character of its own.
size_t ansiCharacterSize(std::string_view ansi) {
    const uint8_t second = byteAt(ansi, 1);
    const bool isTrail =
        inRange(second, 'A', 'Z') || inRange(second, 'a', 'z') || inRange(second, 0x81, 0xFE);
    return inRange(byteAt(ansi, 0), 0x81, 0xFE) && isTrail ? 2 : 1;
}

size_t utf8CharacterSize(std::string_view utf8) {
    const uint8_t lead = byteAt(utf8, 0);
    // C0 and C1 could begin only overlong forms, and bytes above F4 would lie beyond U+10FFFF.
    // These, stray trail bytes and ASCII measure 1.
    if (!inRange(lead, 0xC2, 0xF4)) {
        return 1;
    }
    const size_t size = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    for (size_t i = 1; i < size; ++i) {
        if (!inRange(byteAt(utf8, i), 0x80, 0xBF)) {
            return 1;
        }
    }
    return size;
}

std::string toLower(std::string_view ansi) {
    return withLettersMoved(ansi, 'A', 'a');
}

std::string toUpper(std::string_view ansi) {
    return withLettersMoved(ansi, 'a', 'A');
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // Changing case keeps the length, so texts of different size cannot match and are not
    // converted.
    return a.size() == b.size() && toLower(a) == toLower(b);
}

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n";
    // In text of nothing but spaces the search finds no position, and the minimum then removes
    // everything. In the next line npos + 1 wraps to 0, which gives an empty result.
    text.remove_prefix(std::min(text.find_first_not_of(kSpace), text.size()));
    return text.substr(0, text.find_last_not_of(kSpace) + 1);
}

}  // namespace platform
