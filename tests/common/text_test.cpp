#include <gtest/gtest.h>

#include "common/base64.h"
#include "common/command_line.h"
#include "common/files.h"
#include "common/hash.h"
#include "common/strings.h"

namespace {

using namespace Util::String;
using Texts = std::vector<std::string>;

TEST(Strings, SplitSkipsEmptyPiecesButKeepsBlankOnes) {
    EXPECT_EQ(Split(" a , b ,, c\a", ','), (Texts{"a", "b", "c"}));
    EXPECT_EQ(Split("a. .b", '.'), (Texts{"a", "", "b"}));
    EXPECT_EQ(Split("\t\n", '.'), Texts{""});
    EXPECT_EQ(Split("..", '.'), Texts{});
    EXPECT_EQ(SplitByString("||a |||| b|", "||"), (Texts{"a ", " b|"}));
    EXPECT_EQ(SplitByString("a", ""), Texts{"a"});
}

TEST(Strings, NumbersAndConversionsNeverFail) {
    EXPECT_EQ(ToInt(" -12ab"), -12);
    EXPECT_EQ(ToInt("99999999999999999999"), 2147483647);
    EXPECT_EQ(FromDouble(-1499.9), "-1499");
    EXPECT_EQ(AnsiToUtf8({"\xB0\xA1\0x", 4}), "가");
    EXPECT_EQ(Util::Hash::Sha256HexRounds("", 3), "");
}

// Texts of ASCII are handed back as they are, so a CP949 character or a NUL must be found at any
// place of the words that are looked at together.
TEST(Strings, TakenTextsAreConvertedWhereverACharacterOrNulLies) {
    for (std::size_t place = 0; place <= 17; ++place) {
        const std::string before(place, 'a');
        const std::string after(17 - place, 'b');
        EXPECT_EQ(TakeAnsiToUtf8(before + "\xB0\xA1" + after), before + "가" + after) << place;
        EXPECT_EQ(TakeAnsiToUtf8(before + '\0' + after), before) << place;
    }
    EXPECT_EQ(TakeAnsiToUtf8(std::string(40, '~')), std::string(40, '~'));
}

// Five rounds of SHA-256 over "browser:page", also when the last key of the thread is kept.
TEST(Hash, AClientKeyDependsOnlyOnItsBrowserAndPage) {
    const std::string page = "https://a.example/\nhttps://a.example";
    const std::string chrome = "79a5c3c818a88bf14694bfe4b177357e91b4bb588334fb36d4b072380195bc6f";
    const std::string firefox = "8264e7bc157fa451fa6236d37ddb30ec4381925cc5a503c159cc9df1ee81f571";
    for (const auto& [browser, key] : {std::pair{"Chrome", chrome},
                                       {"Chrome", chrome},
                                       {"Firefox", firefox},
                                       {"Chrome", chrome}}) {
        EXPECT_EQ(Util::Hash::MakeClientKey(browser, page), key) << browser;
    }
}

TEST(Base64, DecodesUpToTheFirstFault) {
    for (const auto& [text, bytes] : {std::pair{"Zm9vYg==", "foob"},
                                      {"Zm9vYg==Zm9v", "foob"},
                                      {"Zm9v\nYmFy", "foo"},
                                      {"Zm9vYm!y", "foo"},
                                      {"Zm9vYg", "foo"},
                                      {"====", ""}}) {
        EXPECT_EQ(Util::Base64::Decode(text), bytes) << text;
    }
}

TEST(CmdLine, MapsSwitchesToTheirFirstValue) {
    const char* arguments[] = {"program", "stray", "/a", "x", "/a",    "y",         "/ppid", "-5",
                               "-b",      "/c",    "",   "z", "/exec", "/bin/true", "/b"};
    const auto line = Util::CmdLine::Parse(arguments);
    for (const auto& [name, value] : {std::pair{"/a", "x"},
                                      {"/ppid", "-5"},
                                      {"-b", ""},
                                      {"/c", "z"},
                                      {"/exec", "/bin/true"},
                                      {"/b", ""}}) {
        EXPECT_TRUE(line.Has(name)) << name;
        EXPECT_EQ(line.GetValueOrEmpty(name), value) << name;
    }
    EXPECT_FALSE(line.Has("/A"));
    EXPECT_THROW(static_cast<void>(line.GetValue("/b")), std::out_of_range);
}

TEST(Paths, ACommandSplitsAfterItsLastFolderUnlessItNamesAFile) {
    const auto command = Util::Path::SplitCommand(R"(my tools\run me now)");
    EXPECT_EQ(command.program, R"(my tools\run)");
    EXPECT_EQ(command.arguments, "me now");

    Util::File::CreateDirectories(R"(my tools\run me now\)");
    EXPECT_EQ(Util::Path::SplitCommand(R"(my tools\run me now)").arguments, "");
    EXPECT_EQ(Util::Path::EnsureTrailingSeparator(R"(a\\)"), R"(a\)");
    EXPECT_EQ(Util::Path::EnsureTrailingSeparator(""), R"(\)");
}

}  // namespace
