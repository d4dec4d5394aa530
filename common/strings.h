// Text functions of the programs. Texts are CP949; nothing here fails.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Util::String {

/// Byte-wise on A to Z, which damages Korean text: for comparing only.
std::string ToLower(std::string_view text);
std::string ToUpper(std::string_view text);

bool EqualsNoCase(std::string_view left, std::string_view right);
bool ContainsNoCase(std::span<const std::string> list, std::string_view value);

/// Removes white space, bell and backspace from both ends.
std::string Trim(std::string_view text);

/// The trimmed pieces. Empty pieces are skipped, but one of blanks only stays as an empty entry,
/// and a text without the separator is always one entry.
std::vector<std::string> Split(std::string_view text, char separator);
/// The pieces that are not empty, untrimmed.
std::vector<std::string> SplitByString(std::string_view text, std::string_view delimiter);

/// The number that the text starts with, held to the range of int; 0 when there is none.
int ToInt(const std::string& text);
std::string FromInt(int number);
/// Truncates toward zero.
std::string FromDouble(double number);

/// Both stop at the first NUL. A character that the code page lacks becomes "?".
std::string Utf8ToAnsi(std::string_view text);
std::string AnsiToUtf8(std::string_view text);
/// AnsiToUtf8() that hands a text of ASCII without NUL back as it is, instead of copying it.
std::string TakeAnsiToUtf8(std::string text);

/// Lower case.
std::string ToHex(std::string_view bytes);

/// One "*" for each byte, to stand for a secret in the log.
std::string Mask(std::string_view secret);

}  // namespace Util::String
