// Texts in the query form of a web address: "key=value" pairs joined by "&", the values
// URL-encoded. Nothing here fails.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace Util::String {

/// Of the first 11 characters; "g" counts 16 and any other non-digit 0, as the pipe's peers expect.
int HexValue(std::string_view text);

/// "+" is a blank and "%" with two hexadecimal digits a byte; a byte of 0 is dropped.
std::string UrlDecode(std::string_view text);

/// Pairs that are not exactly a key and a value are ignored; of a repeated key the first counts.
/// Keys and values are trimmed, values decoded. Returns the number of entries.
size_t ParseQuery(std::string_view text, std::map<std::string, std::string>& entries);

}  // namespace Util::String
