#include "common/json.h"

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/writer.h>

#include <limits>
#include <random>
#include <sstream>

#include "common/strings.h"

namespace {

using namespace Util::Json;

TEST(Json, GettersConvertWhatTheyCanAndOtherwiseGiveTheDefault) {
    const struct {
        std::string member;
        const char* text;
        int number;
        std::optional<bool> flag;
    } cases[] = {
        {R"("42x")", "42x", 42, false},
        {R"("TRUE")", "TRUE", 0, true},
        {"-7", "-7", -7, true},
        {"0", "0", 0, false},
        {"3000000000", "3000000000", 99, {}},
        {"-3000000000", "-3000000000", 99, {}},
        {"18446744073709551615", "18446744073709551615", 99, {}},
        {"42.0", "none", 99, {}},
        {"true", "none", 99, true},
        {"null", "none", 99, {}},
        {"[1]", "none", 99, {}},
    };
    for (const auto& [member, text, number, flag] : cases) {
        SCOPED_TRACE(member);
        const Value source = Parse(R"({"m":)" + member + "}");
        EXPECT_EQ(GetString(source, "m", "none"), text);
        EXPECT_EQ(GetInt(source, "m", 99), number);
        EXPECT_EQ(GetBool(source, "m", true), flag.value_or(true));
        EXPECT_EQ(GetBool(source, "m", false), flag.value_or(false));
    }
}

TEST(Json, OnlyGetObjectIgnoresItsDefaultForASourceThatIsNoObject) {
    EXPECT_EQ(ToString(GetObject(Parse("[]"), "m", 5)), "{}");
    EXPECT_EQ(GetValue(Parse("[]"), "m", 5), 5);
    EXPECT_EQ(GetObject(Parse(R"({"m":null})"), "m", 5), 5);
}

TEST(Json, ParseKeepsWhatCameBeforeAFault) {
    for (const auto& [text, kept] : {std::pair{"", "{}"},
                                     {"nonsense", "{}"},
                                     {R"({"b":1, /* note */ "a":[2]} rest)", R"({"a":[2],"b":1})"},
                                     {R"({"a":1,"b)", R"({"a":1})"}}) {
        EXPECT_EQ(ToString(Parse(text)), kept) << text;
    }
}

// A page's text of many small values once grew the agent fifty-fold while it was read.
TEST(Json, ParseUtf8ReadsNoTextOfMoreThanAMillionValues) {
    constexpr std::size_t kValues = std::size_t{1} << 20;
    const auto array = [](std::size_t elements, std::string_view element) {
        std::string text = "[";
        for (std::size_t index = 0; index < elements; ++index) {
            text.append(index > 0 ? "," : "").append(element);
        }
        return text + "]";
    };
    const std::string manyCommas(2 * kValues, ',');
    for (const auto& [text, read] : {
             std::pair{array(kValues - 1, "0"), true},
             {array(kValues, "0"), false},
             {array(kValues / 2, "[]"), false},
             {array(kValues / 2 - 1, "{}"), true},
             {R"({"a":")" + manyCommas + R"("})", true},
             {R"({"a":"\")" + manyCommas + R"("})", true},
             {R"({"a":"\\",)" + manyCommas + "}", false},
             // A quote in a comment begins no string.
             {R"({"a":[/* " */)" + array(kValues, "0") + R"(/* " */]})", false},
             {"{\"a\":[// \"\n" + array(kValues, "0") + "// \"\n]}", false},
             {"{\"a\":[// \"\r" + array(kValues, "0") + "// \"\r]}", false},
             {"// , , ,\n{\"a\":/* , */\"" + manyCommas + "\"}", true},
             {"[/* a *//* b */" + array(kValues, "0").substr(1), false},
             {"[/*/ , */0]", true},
         }) {
        Value value;
        EXPECT_EQ(ParseUtf8(text, value), read) << text.substr(0, 12);
        EXPECT_EQ(value.isObject() && value.empty(), !read) << text.substr(0, 12);
    }
}

TEST(Json, HoldsCp949AndSurvivesHalfACharacter) {
    Value value;
    ASSERT_TRUE(ParseUtf8(R"({"\uAC00":["가\u2603\n"]})", value));
    EXPECT_EQ(ToString(value), "{\"\xB0\xA1\":[\"\xB0\xA1?\\n\"]}");
    EXPECT_EQ(Util::String::AnsiToUtf8(ToString("\xB0\xA1\xB0")), "\"가?\"");
}

// The text that the library's own writer makes with the settings of the agent's replies.
std::string libraryText(const Value& value) {
    ::Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["commentStyle"] = "None";
    builder["emitUTF8"] = true;
    std::ostringstream text;
    std::unique_ptr<::Json::StreamWriter>(builder.newStreamWriter())->write(value, &text);
    return text.str();
}

// The library's reader with the settings of ours, as the reference for every text.
Value libraryReading(std::string_view text, bool& read) {
    ::Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["allowTrailingCommas"] = false;
    builder["stackLimit"] = 1000;
    Value value(::Json::objectValue);
    read = std::unique_ptr<::Json::CharReader>(builder.newCharReader())
               ->parse(text.data(), text.data() + text.size(), &value, nullptr);
    return value;
}

// Requests are read by a reader of plain JSON of our own, and everything it declines by the
// library's: both must make the library's tree, types of numbers included.
TEST(Json, ParseUtf8MakesTheLibrarysTreeOfEveryText) {
    const std::string deep = std::string(70, '[') + std::string(70, ']');
    const std::string texts[] = {
        R"({"sid":"0123","cmd":"invoke","data":{"data":"xx"},"rid":1})",
        " \t\r\n{ \"a\" : [ 1 , -2 , 0 , -0 , 123456789 , -123456789 ] }\n",
        R"({"n":[1234567890,2147483647,2147483648,-2147483648,4294967296,012,1.5,1e3,1E3]})",
        R"({"n":[99999999999999999999,-9223372036854775809,-]})",
        R"({"s":["\"\\\/\b\f\n\r\t","a\\u0041",""],"e":{},"f":[]})",
        R"(["\u0041"])",
        R"(["\x"])",
        R"({"t":[true,false,null],"dup":1,"dup":[2],"dup":"3"})",
        R"({"sid":"a","sid":{"cmd":1},"data":{"data":{"cmd":[1,{"rid":2}]}},"rtype":null})",
        R"({"sidx":1,"si":2,"Sid":3,"module":{"module":"m"},"options":[],"cmd":"c"})",
        "{\"raw\":\"\x01\x1f\x7f\"}",
        R"({"a":1} trailing)",
        R"({"a":1,})",
        R"([1,])",
        R"({"a" 1})",
        R"({1:2})",
        R"("just a text")",
        "42",
        "true",
        "nul",
        "[tru]",
        R"({"a":"open)",
        "{\"a\":\"\\",
        "\xef\xbb\xbf{\"bom\":1}",
        "{/* c */\"a\":1}",
        R"({"a":[1 2]})",
        deep,
        "",
    };
    for (const std::string& text : texts) {
        bool libraryRead = false;
        const Value expected = libraryReading(text, libraryRead);
        Value value;
        const bool read = ParseUtf8(text, value);
        EXPECT_EQ(read, libraryRead) << text;
        // The library's == tells an int from a uint.
        EXPECT_TRUE(value == expected) << text << ": " << libraryText(value);
    }
    Value korean;
    ASSERT_TRUE(ParseUtf8(R"({"가":["가\n"]})", korean));
    EXPECT_EQ(ToString(korean), "{\"\xB0\xA1\":[\"\xB0\xA1\\n\"]}");
}

// Texts of other characters than ASCII, and escapes of them, are converted alike whichever reader
// reads them: a comment in front sends a text to the library's reader.
TEST(Json, ParseUtf8ConvertsAlikeWhicheverReaderReadsTheText) {
    const std::string texts[] = {
        R"({"a":"\ud83d\ude00","b":"\uD83D\uDE00x"})",
        R"({"a":"\ud800","b":"\udc00x","c":"\ud800\u0041"})",
        R"({"\uac00":1,"\uAC00":2})",
        "{\"a\":\"\xff\xfe\",\"b\":\"\xc0\xaf\",\"c\":\"\xe0\x80\"}",
        "{\"\xed\xa0\x80\":1,\"d\":\"\xf4\x90\x80\x80\"}",
        "{\"\xea\xb0\x80\":\"\xea\xb0\x80\",\"sid\":\"\xea\xb0\x80\",\"sid\":1}",
        "{\"data\":{\"data\":\"\xea\xb0\x80\\n\"},\"data\":[\"\xe2\x98\x83\"]}",
        "[\"\xea\xb0\x80\",\"\xea\xb0\"]",
        "{\"a\":\"\xea\xb0\x80\"",
    };
    for (const std::string& text : texts) {
        Value plain;
        Value library;
        EXPECT_EQ(ParseUtf8(text, plain), ParseUtf8("/**/" + text, library)) << text;
        EXPECT_TRUE(plain == library) << text << ": " << libraryText(plain);
    }
}

Value randomValue(std::mt19937& random, int depth) {
    const auto pick = [&](int count) { return static_cast<int>(random() % count); };
    const auto text = [&] {
        std::string bytes(pick(6), ' ');
        for (char& c : bytes) {
            c = static_cast<char>(pick(4) == 0 ? random() % 256 : 'a' + random() % 26);
        }
        return bytes;
    };
    switch (depth > 3 ? pick(6) : pick(8)) {
        case 0:
            return {};
        case 1:
            return Value(static_cast<::Json::Int64>(random()) - (::Json::Int64{1} << 31) * pick(3));
        case 2:
            return static_cast<double>(random()) / (1 + random() % 1000);
        case 3:
            return pick(2) == 0;
        case 4:
        case 5:
            return text();
        case 6: {
            Value array(::Json::arrayValue);
            for (int i = pick(30); i > 0; --i) {
                array.append(randomValue(random, depth + 1));
            }
            return array;
        }
        default: {
            Value object(::Json::objectValue);
            for (int i = pick(6); i > 0; --i) {
                object[text()] = randomValue(random, depth + 1);
            }
            return object;
        }
    }
}

TEST(Json, WritesTheLibrarysOwnText) {
    Value bytes(::Json::arrayValue);
    Value keys(::Json::objectValue);
    for (int c = 0; c < 256; ++c) {
        bytes.append(std::string(1, static_cast<char>(c)) + "x");
        keys[std::string(1, static_cast<char>(c))] = c;
    }
    // Each byte at each place of an eight-byte word of a longer text.
    Value placed(::Json::arrayValue);
    for (int c = 0; c < 256 * 17; ++c) {
        std::string text(17 + c % 5, '*');
        text[c % 17] = static_cast<char>(c / 17);
        placed.append(text);
    }
    Value wide(::Json::arrayValue);
    for (int i = 0; i < 40; ++i) {
        wide.append(i % 2 == 0 ? Value(i) : Value(::Json::objectValue));
    }
    wide.append(keys);
    Value sparse(::Json::arrayValue);
    sparse[3] = "last";
    const Value cases[] = {
        {},
        Value(::Json::stringValue),
        Value(::Json::arrayValue),
        Value(::Json::objectValue),
        std::numeric_limits<::Json::Int64>::min(),
        std::numeric_limits<::Json::UInt64>::max(),
        0.1,
        -2.5e300,
        1e-7,
        42.0,
        std::numeric_limits<double>::infinity(),
        std::string("nul\0inside", 11),
        "\xB0\xA1 and </script>",
        bytes,
        placed,
        keys,
        wide,
        sparse,
    };
    for (const Value& value : cases) {
        EXPECT_EQ(Write(value), libraryText(value));
    }
    std::mt19937 random(2718);
    for (int i = 0; i < 3000; ++i) {
        const Value value = randomValue(random, 0);
        ASSERT_EQ(Write(value), libraryText(value)) << i;
    }
}

}  // namespace
