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

// A partial table may leave codes out, of an enumeration or of a plain number, but no code may
// have two rows.
static_assert(platform::code_table::hasNoCodeTwice(
    std::to_array<platform::CodeText<long>>({{5, "busy"}, {-5, "gone"}})));
static_assert(!platform::code_table::hasNoCodeTwice(
    std::to_array<platform::CodeText<long>>({{5, "busy"}, {6, "idle"}, {5, "gone"}})));

constexpr auto kSomeTexts =
    platform::partialCodeTable<platform::CodeText<Medium>>({{Medium::Token, "token"}});
constexpr auto kNumberTexts =
    platform::partialCodeTable<platform::CodeText<unsigned>>({{0x80100001, "internal"}, {7, "x"}});

TEST(PartialCodeTable, ACodeWithoutARowHasTheTextGivenForIt) {
    EXPECT_STREQ(kSomeTexts.textOf(Medium::Token), "token");
    EXPECT_STREQ(kSomeTexts.textOf(Medium::Disk), "");
    EXPECT_STREQ(kSomeTexts.textOf(Medium::Disk, "unknown"), "unknown");
    EXPECT_EQ(kSomeTexts.find(Medium::Disk), nullptr);
    EXPECT_STREQ(kNumberTexts.textOf(0x80100001U, "unknown"), "internal");
    EXPECT_STREQ(kNumberTexts.textOf(8U, "unknown"), "unknown");
    ASSERT_NE(kNumberTexts.find(7), nullptr);
    EXPECT_STREQ(kNumberTexts.find(7)->utf8, "x");
}

}  // namespace
