// Tolerant access to a page's JSON: a member that is absent, null or of an unexpected type gives
// the caller's default, and so does a source that is no object. Strings inside values are CP949.
#pragma once

#include <json/value.h>

#include <string>
#include <string_view>

namespace Util::Json {

using Value = ::Json::Value;

/// Compact text with the members in byte order. Write() passes on what the writer throws, where
/// ToString() gives "{}".
std::string Write(const Value& value);
std::string ToString(const Value& value);

/// What was read before the first fault; an empty object when that is nothing.
Value Parse(std::string_view text);

/// Like Parse() for UTF-8 text, which ends at its first NUL. False after a fault, and for a text
/// of more than 2^20 values, which is not read: an empty object.
bool ParseUtf8(std::string_view text, Value& result);

/// The member itself, without a copy; null when it is absent or null.
const Value* Find(const Value& source, std::string_view key);

/// A string, or any integer in decimal.
std::string GetString(const Value& source, std::string_view key, std::string_view fallback = {});
/// A 32-bit integer, or the number that a string starts with.
int GetInt(const Value& source, std::string_view key, int fallback = 0);
/// GetString() and GetInt() of a member found already; null when there is none.
std::string TextOf(const Value* member, std::string_view fallback = {});
int IntOf(const Value* member, int fallback = 0);
/// A boolean, a 32-bit integer other than 0, or the string "true" in any case.
bool GetBool(const Value& source, std::string_view key, bool fallback = false);

/// A member of any type.
Value GetValue(const Value& source, std::string_view key, const Value& fallback = {});
Value GetMember(const Value& source, std::string_view key, const Value& fallback = {});
/// Like GetValue(), but a source that is no object gives an empty object.
Value GetObject(const Value& source, std::string_view key,
                const Value& fallback = ::Json::objectValue);

}  // namespace Util::Json
