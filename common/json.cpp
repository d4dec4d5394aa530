#include "common/json.h"

#include <json/reader.h>
#include <json/writer.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>

#include "common/json_plain_reader.h"
#include "common/strings.h"
#include "common/trace_log.h"
#include "platform/code_page.h"

namespace Util::Json {
namespace {

constexpr int kMaxNesting = 1000;
// A parsed value costs about a hundred bytes, so a text of small values grows fifty-fold: 128 MiB
// of "[0,0,…]" took 6 GiB and half a minute of the thread that read it.
constexpr std::size_t kMaxValues = std::size_t{1} << 20;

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

// The last character of a comment that starts at `at`, as the reader takes comments: a "*" or
// "/" after the "/" starts one that ends with "*/" or with the line.
std::size_t commentEnd(std::string_view text, std::size_t at) {
    const std::string_view rest = text.substr(at + 1);
    if (rest.starts_with('*')) {
        const std::size_t end = text.find("*/", at + 2);
        return end == std::string_view::npos ? text.size() : end + 1;
    }
    return rest.starts_with('/') ? std::min(text.find_first_of("\r\n", at), text.size()) : at;
}

// At most one value more than the brackets, braces and commas outside strings and comments.
bool hasAtMostValues(std::string_view text, std::size_t limit) {
    std::size_t values = 1;
    for (std::size_t at = 0; at < text.size() && values <= limit; ++at) {
        switch (text[at]) {
            case '"':
                for (++at; at < text.size() && text[at] != '"'; ++at) {
                    at += text[at] == '\\' ? 1 : 0;
                }
                break;
            case '/':
                at = commentEnd(text, at);
                break;
            case '[':
            case '{':
            case ',':
                ++values;
                break;
            default:
                break;
        }
    }
    return values <= limit;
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

// What the library's writer makes of a value, for the reals, whose digits are its own.
std::string writeWithLibrary(const Value& value) {
    thread_local const auto writer = makeWriter();
    std::ostringstream text;
    text.exceptions(std::ios::badbit);
    writer->write(value, &text);
    return std::move(text).str();
}

// Where the run of plain words that starts at `from` ends: no byte of a plain word is '"', '\\'
// or below 0x20. Each of the three tests finds such a byte wherever there is one, and only then.
std::string_view::const_iterator plainWordsFrom(std::string_view::const_iterator from,
                                                std::string_view::const_iterator end) {
    constexpr std::uint64_t kOnes = 0x0101010101010101U;
    constexpr std::uint64_t kHigh = 0x8080808080808080U;
    const auto hasZero = [](std::uint64_t x) { return (x - kOnes) & ~x & kHigh; };
    for (std::uint64_t word = 0; end - from >= 8; from += 8) {
        std::memcpy(&word, &*from, sizeof word);
        const std::uint64_t below = (word - 0x20 * kOnes) & ~word & kHigh;
        if ((hasZero(word ^ ('"' * kOnes)) | hasZero(word ^ ('\\' * kOnes)) | below) != 0) {
            break;
        }
    }
    return from;
}

// The escapes of the library's writer with "emitUTF8": bytes above 127 stay as they are. Runs
// of bytes that need none are copied whole.
void appendQuoted(std::string& text, std::string_view bytes) {
    constexpr std::string_view kHex = "0123456789abcdef";
    const auto isPlain = [](char c) {
        return c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20;
    };
    text += '"';
    for (auto next = bytes.begin(); next != bytes.end();) {
        const auto special =
            std::find_if_not(plainWordsFrom(next, bytes.end()), bytes.end(), isPlain);
        text.append(next, special);
        if (special == bytes.end()) {
            break;
        }
        switch (const char c = *special) {
            case '"':
                text += "\\\"";
                break;
            case '\\':
                text += "\\\\";
                break;
            case '\b':
                text += "\\b";
                break;
            case '\f':
                text += "\\f";
                break;
            case '\n':
                text += "\\n";
                break;
            case '\r':
                text += "\\r";
                break;
            case '\t':
                text += "\\t";
                break;
            default:
                text.append("\\u00").append(1, kHex[c >> 4]).append(1, kHex[c & 0xF]);
        }
        next = special + 1;
    }
    text += '"';
}

void append(std::string& text, const Value& value) {
    switch (value.type()) {
        case ::Json::nullValue:
            text += "null";
            break;
        case ::Json::intValue:
            text += std::to_string(value.asLargestInt());
            break;
        case ::Json::uintValue:
            text += std::to_string(value.asLargestUInt());
            break;
        case ::Json::realValue:
            text += writeWithLibrary(value);
            break;
        case ::Json::booleanValue:
            text += value.asBool() ? "true" : "false";
            break;
        case ::Json::stringValue:
            if (const char *begin = nullptr, *end = nullptr; value.getString(&begin, &end)) {
                appendQuoted(text, {begin, end});
            }
            break;
        case ::Json::arrayValue:
            text += '[';
            for (::Json::ArrayIndex index = 0; index < value.size(); ++index) {
                if (index > 0) {
                    text += ',';
                }
                append(text, value[index]);
            }
            text += ']';
            break;
        case ::Json::objectValue:
            text += '{';
            for (auto member = value.begin(); member != value.end(); ++member) {
                if (member != value.begin()) {
                    text += ',';
                }
                const char* end = nullptr;
                const char* name = member.memberName(&end);
                appendQuoted(text, {name, end});
                text += ':';
                append(text, *member);
            }
            text += '}';
            break;
    }
}

// The length of the text of a value whose strings need no escapes, and of its numbers at most.
std::size_t plainLength(const Value& value) {
    constexpr std::size_t kNumber = 24;
    switch (value.type()) {
        case ::Json::stringValue:
            if (const char *begin = nullptr, *end = nullptr; value.getString(&begin, &end)) {
                return static_cast<std::size_t>(end - begin) + 2;
            }
            return 2;
        case ::Json::arrayValue: {
            std::size_t length = 2 + value.size();
            for (const Value& item : value) {
                length += plainLength(item);
            }
            return length;
        }
        case ::Json::objectValue: {
            std::size_t length = 2 + value.size();
            for (auto member = value.begin(); member != value.end(); ++member) {
                const char* end = nullptr;
                const char* name = member.memberName(&end);
                length += static_cast<std::size_t>(end - name) + 3 + plainLength(*member);
            }
            return length;
        }
        default:
            return kNumber;
    }
}

}  // namespace

// The library's writer takes a stream and a builder for each value; this one makes the same
// text in one string, whose room is taken at once: a large text that grew by doubling would
// need half as much again while it moves.
std::string Write(const Value& value) {
    std::string text;
    text.reserve(plainLength(value));
    append(text, value);
    return text;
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
    // A page's request and its parameters are plain, and read at a fraction of the library's cost.
    if (const PlainReading plain = readPlain(text, kMaxValues, result); plain.read) {
        if (!plain.ascii || text.find("\\u") != std::string_view::npos) {
            convertFromUtf8(result);
        }
        return true;
    }
    if (!hasAtMostValues(text, kMaxValues)) {
        result = ::Json::objectValue;
        return false;
    }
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
    return TextOf(Find(source, key), fallback);
}

int GetInt(const Value& source, std::string_view key, int fallback) {
    return IntOf(Find(source, key), fallback);
}

std::string TextOf(const Value* member, std::string_view fallback) {
    return member != nullptr && (member->isString() || isInteger(*member)) ? member->asString()
                                                                           : std::string(fallback);
}

int IntOf(const Value* member, int fallback) {
    if (member != nullptr && member->isString()) {
        return String::ToInt(member->asString());
    }
    return member != nullptr && isInteger(*member) && member->isInt() ? member->asInt() : fallback;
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
