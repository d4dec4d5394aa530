#include "platform/code_table.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

enum Status : short { kDone = 1, kFailed = 2, kRefused = 200 };
enum class Medium { Disk, Token };

struct Text {
    Status code;
    std::string_view text;
};

struct MediumRow {
    Medium code;
    const char* name;
};

// A table that leaves out a named code, names one twice, or has a row for a number that the
// enumeration does not name is refused while compiling.
static_assert(platform::hasOneRowForEachCode<0, 255>(
    std::to_array<Text>({{kDone, "done"}, {kFailed, "failed"}, {kRefused, "refused"}})));
static_assert(!platform::hasOneRowForEachCode<0, 255>(std::to_array<Text>({{kDone, "done"},
                                                                           {kFailed, "failed"}})));
static_assert(!platform::hasOneRowForEachCode<0, 255>(
    std::to_array<Text>({{kDone, "done"}, {kFailed, "failed"}, {kFailed, "failed"}})));
static_assert(!platform::hasOneRowForEachCode<0, 255>(std::to_array<Text>(
    {{kDone, "done"}, {kFailed, "failed"}, {kRefused, "refused"}, {Status{3}, "?"}})));
// A code past the range that is checked counts as a row too many.
static_assert(!platform::hasOneRowForEachCode<0, 100>(
    std::to_array<Text>({{kDone, "done"}, {kFailed, "failed"}, {kRefused, "refused"}})));
static_assert(platform::hasOneRowForEachCode<0, 255>(
    std::to_array<MediumRow>({{Medium::Token, "token"}, {Medium::Disk, "disk"}})));

constexpr auto kTexts =
    platform::codeTable<Text>({{kRefused, "refused"}, {kDone, "done"}, {kFailed, "failed"}});

TEST(CodeTable, EachCodeFindsItsRowAndAForeignNumberNone) {
    EXPECT_EQ(kTexts[kDone].text, "done");
    EXPECT_EQ(kTexts[kRefused].text, "refused");
    ASSERT_NE(kTexts.find(2), nullptr);
    EXPECT_EQ(kTexts.find(2)->text, "failed");
    EXPECT_EQ(kTexts.find(3), nullptr);
    EXPECT_EQ(kTexts.find(-1), nullptr);
    // A number cast to the enumeration still reads a row of the table.
    EXPECT_EQ(kTexts[static_cast<Status>(7)].text, "refused");
}

}  // namespace
