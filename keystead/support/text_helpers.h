// The manager's helpers for CP949 texts. Positions count bytes, and none of them fails.
#pragma once

#include <string>
#include <string_view>

#include "keystead/kit/byte_string.h"

namespace keystead {

// Change ASCII letters in place, but not the second byte of a Korean character; return the length.
int StrToLower(std::string& text);
int StrToUpper(std::string& text);

// What lies outside the source is left out.
std::string LeftString(std::string_view source, int count);
std::string MidString(std::string_view source, int position, int count);
std::string RightString(std::string_view source, int count);

// -1 when the pattern does not occur at or after the offset.
int FindFrom(std::string_view source, std::string_view pattern, int offset);
// Returns the number of occurrences. `position` is that of the last, plus one when it is the only
// one, and -1 when there is none.
int CountToken(std::string_view source, std::string_view separator, int& position);

// Keeps letters, digits and - . / : = @ \ _
std::string URLEncode(std::string_view bytes);
void URLEncodeInPlace(ByteString& text);
void URLEncodeTo(const ByteString& source, ByteString& result);

// What follows `key` up to ";" or `endMark`; the text "NULL" when the key is missing. For a key
// that begins with "site=", GetUrlValue gives what precedes the "?".
std::string GetUrlValue(std::string_view source, std::string_view key);
std::string GetUrlValueTo(std::string_view source, std::string_view key, std::string_view endMark);

void RemoveChar(std::string& text, char character);
// Keeps an occurrence at the very start.
std::string RemoveCharString(std::string_view source, char character);
void WipeCString(std::string& text);

// 0 when found. 1, with `value` unchanged, when the field is missing or is the DN's last; the
// choice of storage folders relies on that. GetCNFromDN falls back to "ou=".
int GetCNFromDN(std::string_view dn, std::string& value);
int GetOFromDN(std::string_view dn, std::string& value);

// 2 for the two driver families that need special handling, else 1.
int GetHSMDriverType(std::string_view driverPath);

}  // namespace keystead
