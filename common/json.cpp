#include "common/json.h"

#include <json/reader.h>
#include <json/writer.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include "common/strings.h"
#include "common/trace_log.h"
#include "platform/code_page.h"

namespace Util::Json {
namespace {

constexpr int kMaxNesting = 1000;

std::unique_ptr<::Json::CharReader> makeReader() {
    ::Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["allowTrailingCommas"] = false;
    builder["stackLimit"] = kMaxNesting;
    return std::unique_ptr<::Json::CharReader>(builder.newCharReader());
}

std::unique_ptr<::Json::StreamWriter> makeWriter() {
    ::Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["commentStyle"] = "None";
    builder["emitUTF8"] = true;  // Leaves bytes above 127 alone, which CP949 needs as well.
    return std::unique_ptr<::Json::StreamWriter>(builder.newStreamWriter());
}

bool read(std::string_view text, Value& result) {
    thread_local const auto reader = makeReader();
    result = ::Json::objectValue;
    try {
        return !text.empty() &&
               reader->parse(text.data(), text.data() + text.size(), &result, nullptr);
    } catch (const std::exception& error) {
        TraceLog("Util::Json::Parse") << error.what();
        return false;
    }
}

bool isAscii(std::string_view text) {
    return std::ranges::all_of(text, [](unsigned char c) { return c < 0x80; });
}

void convertFromUtf8(Value& value);

void convertMembersFromUtf8(Value& object) {
    Value converted(::Json::objectValue);
    for (auto member = object.begin(); member != object.end(); ++member) {
        convertFromUtf8(*member);
        converted[platform::fromUtf8(member.name())] = std::move(*member);
    }
    object = std::move(converted);
}

void convertFromUtf8(Value& value) {
    if (value.isString()) {
        value = platform::fromUtf8(value.asString());
    } else if (value.isArray()) {
        std::for_each(value.begin(), value.end(), convertFromUtf8);
    } else if (value.isObject()) {
        convertMembersFromUtf8(value);
    }
}

// The library's own tests also accept a real such as 42.0.
bool isInteger(const Value& value) {
    return value.type() == ::Json::intValue || value.type() == ::Json::uintValue;
}

const Value& memberOrNull(const Value& source, std::string_view key) {
    const Value* member = Find(source, key);
    return member != nullptr ? *member : Value::nullSingleton();
}

}  // namespace

std::string Write(const Value& value) {
    thread_local const auto writer = makeWriter();
    std::ostringstream text;
    text.exceptions(std::ios::badbit);
    writer->write(value, &text);
    return std::move(text).str();
}

std::string ToString(const Value& value) {
    try {
        return Write(value);
    } catch (const std::exception&) {
        return "{}";
    }
}

Value Parse(std::string_view text) {
    Value result;
    read(text, result);
    return result;
}

bool ParseUtf8(std::string_view text, Value& result) {
    text = text.substr(0, text.find('\0'));
    const bool complete = read(text, result);
    // Converted after parsing, so that "\uAC00" gives the same bytes as the character itself.
    if (!isAscii(text) || text.find("\\u") != std::string_view::npos) {
        convertFromUtf8(result);
    }
    return complete;
}

const Value* Find(const Value& source, std::string_view key) {
    const Value* member =
        source.isObject() ? source.find(key.data(), key.data() + key.size()) : nullptr;
    return member != nullptr && !member->isNull() ? member : nullptr;
}

std::string GetString(const Value& source, std::string_view key, std::string_view fallback) {
    const Value& member = memberOrNull(source, key);
    return member.isString() || isInteger(member) ? member.asString() : std::string(fallback);
}

int GetInt(const Value& source, std::string_view key, int fallback) {
    const Value& member = memberOrNull(source, key);
    if (member.isString()) {
        return String::ToInt(member.asString());
    }
    return isInteger(member) && member.isInt() ? member.asInt() : fallback;
}

bool GetBool(const Value& source, std::string_view key, bool fallback) {
    const Value& member = memberOrNull(source, key);
    if (member.isString()) {
        return String::EqualsNoCase(member.asString(), "true");
    }
    return member.isBool() || (isInteger(member) && member.isInt()) ? member.asBool() : fallback;
}

Value GetValue(const Value& source, std::string_view key, const Value& fallback) {
    const Value* member = Find(source, key);
    return member != nullptr ? *member : fallback;
}

Value GetMember(const Value& source, std::string_view key, const Value& fallback) {
    return GetValue(source, key, fallback);
}

Value GetObject(const Value& source, std::string_view key, const Value& fallback) {
    return source.isObject() ? GetValue(source, key, fallback) : Value(::Json::objectValue);
}

}  // namespace Util::Json
