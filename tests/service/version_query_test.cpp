/*
 * Checks version comparison, URL decoding and query parsing by tables of inputs and expected
 * results.
 */
#include <gtest/gtest.h>

#include <map>

#include "common/files.h"
#include "common/query.h"

namespace {

struct VersionCase {
    const char* a;
    const char* b;
    int order;
};

TEST(CompareVersion, OrdersByNumbersIgnoringExtraFields) {
    // Only fields that both sides have count, so "1,0" equals "1,0,0,1". A left side of all -1 is
    // above even 9,9,9,9, while on the right it is below 1,0,0,1, so the order of arguments
    // matters.
    const VersionCase cases[] = {
        {"1,0,0,2", "1,0,0,1", 1},     {"1.0.0.1", "1,0,0,1", 0},     {"1,0", "1,0,0,1", 0},
        {"0,9,9,9", "1,0,0,1", -1},    {"", "1,0,0,1", -1},           {"1,0,10,0", "1,0,9,0", 1},
        {"1,0,0,1", "-1,-1,-1,-1", 1}, {"-1,-1,-1,-1", "9,9,9,9", 1}, {" 1, 0 ,0,1 ", "1.0.0.1", 0},
    };
    for (const auto& [a, b, order] : cases) {
        const int result = Util::Sys::CompareVersion(a, b);
        // Only the sign is compared: a result of 5 becomes 1 - 0 = 1.
        EXPECT_EQ((result > 0) - (result < 0), order) << a << " against " << b;
    }
}

TEST(UrlDecode, DecodesPlusAndEscapesAndDropsNulBytes) {
    const std::pair<const char*, std::string> cases[] = {
        {"a+b", "a b"}, {"%41%42", "AB"}, {"x%4", "x\x04"}, {"x%", "x"},
        {"%00y", "y"},  {"%zz", ""},      {"%1g", " "},
    };
    for (const auto& [encoded, decoded] : cases) {
        EXPECT_EQ(Util::String::UrlDecode(encoded), decoded) << encoded;
    }
}

TEST(ParseQuery, KeepsTheFirstOfEachKeyAndOnlyWholePairs) {
    std::map<std::string, std::string> entries;
    // Four pairs give 3, as the second name is dropped. Keys lose blanks but stay encoded.
    EXPECT_EQ(Util::String::ParseQuery(" name = jxQM &path=x&name=b&a%2Bb=1", entries), 3U);
    EXPECT_EQ(entries, (std::map<std::string, std::string>{
                           {"name", "jxQM"}, {"path", "x"}, {"a%2Bb", "1"}}));
    // The map is reused, so the new name must replace jxQM.
    EXPECT_EQ(Util::String::ParseQuery("name=a%2Bb", entries), 1U);
    EXPECT_EQ(entries["name"], "a+b");
    for (const char* ignored : {"", "name", "name=", "=jxQM", "a=b=c"}) {
        EXPECT_EQ(Util::String::ParseQuery(ignored, entries), 0U) << ignored;
    }
}

}  // namespace
