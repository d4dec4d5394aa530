#include "common/json.h"

#include <gtest/gtest.h>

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

TEST(Json, HoldsCp949AndSurvivesHalfACharacter) {
    Value value;
    ASSERT_TRUE(ParseUtf8(R"({"\uAC00":["가\u2603\n"]})", value));
    EXPECT_EQ(ToString(value), "{\"\xB0\xA1\":[\"\xB0\xA1?\\n\"]}");
    EXPECT_EQ(Util::String::AnsiToUtf8(ToString("\xB0\xA1\xB0")), "\"가?\"");
}

}  // namespace
