/*
 * Checks the text helpers: conversion between UTF-8 and the Korean code page, case folding,
 * Base64, hex and printf-style formatting. The cases centre on bytes that mislead a simple
 * byte-wise reader, and on malformed input, which the conversions replace with question marks and
 * the decoders refuse.
 */
#include <gmock/gmock.h>

#include "platform/bytes.h"
#include "platform/code_page.h"
#include "platform/format.h"

namespace platform {
namespace {

TEST(CodePage, ConvertsKoreanBothWays) {
    // "똠" lies outside EUC-KR, and its second byte is the letter "c".
    EXPECT_EQ("한글똠"_ko, "\xC7\xD1\xB1\xDB\x8C\x63");
    EXPECT_EQ(toUtf8("a\xC7\xD1\x8C\x63"), "a한똠");
    EXPECT_EQ(secretFromUtf8("암호1").view(),
              "\xBE\xCF\xC8\xA3"
              "1");
}

TEST(CodePage, ReplacesWhatItCannotConvertAndGoesOn) {
    // One question mark stands for each character that cannot be converted, whatever its length in
    // bytes, and one for the stray 0xFF.
    EXPECT_EQ(fromUtf8("a😀é\xFF한"), "a???\xC7\xD1");
    // A lead byte with no valid second byte costs only itself: the comma after it survives, and so
    // does the end of the text.
    EXPECT_EQ(toUtf8("\xFF"
                     "a\xC7,\xC7"),
              "?a?,?");
    // glibc takes the unassigned pair A2E8 without a word, and stops behind it.
    EXPECT_EQ(toUtf8("\xA2\xE8"
                     "ab\xA2\xE8\xFF\xC7\xD1"),
              "?ab??한");
}

TEST(CodePage, EveryPairOfBytesConvertsToSomething) {
    for (int pair = 0x8000; pair <= 0xFFFF; ++pair) {
        // The braces make a string of exactly two bytes, even when the second is zero. Three bytes
        // of UTF-8 are enough for any one result here.
        const std::string text{static_cast<char>(pair >> 8), static_cast<char>(pair)};
        const auto utf8 = toUtf8(text);
        ASSERT_TRUE(!utf8.empty() && utf8.size() <= 3 && isUtf8(utf8)) << pair;
    }
}

TEST(CodePage, CaseFoldingLeavesSecondBytesAlone) {
    // The second byte of this syllable is 0x63, the letter c; raising it to 0x43 would turn it
    // into a different pair.
    EXPECT_EQ(toUpper("cn=똠"_ko), "CN=똠"_ko);
    EXPECT_FALSE(equalsIgnoringCase("\x8C\x63", "\x8C\x43"));
}

TEST(Base64, MatchesRfc4648AndRefusesAnythingElse) {
    const std::pair<std::string, std::string> vectors[] = {{"", ""},
                                                           {"f", "Zg=="},
                                                           {"fo", "Zm8="},
                                                           {"foo", "Zm9v"},
                                                           {"foob", "Zm9vYg=="},
                                                           {"fooba", "Zm9vYmE="},
                                                           {"foobar", "Zm9vYmFy"},
                                                           {"\xFB\xFF", "+/8="}};
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(toBase64(asBytes(plain)), encoded);
        EXPECT_EQ(fromBase64(encoded), toBytes(plain));
    }
    // Covers missing and surplus padding, data after the padding, padding alone, line breaks and a
    // character outside the alphabet.
    for (const char* bad : {"Zg=", "Z===", "Zg==Zg==", "Zm9\n", "====", "Zm9vYm\nF", "Zm9v*mFy"}) {
        EXPECT_FALSE(fromBase64(bad)) << bad;
    }
}

TEST(Hex, TakesOnlyPairsOfDigits) {
    EXPECT_EQ(fromHex("00fFa1"), (Bytes{0x00, 0xFF, 0xA1}));
    // A sign or a leading blank, which number parsers such as strtol accept, is refused here.
    for (const char* bad : {"0", "0g", "-1", " 1"}) {
        EXPECT_FALSE(fromHex(bad)) << bad;
    }
}

TEST(Format, TakesStringsAndViews) {
    // The view covers just "view", with no NUL behind it; formatting from its bare pointer would
    // print "viewer".
    const std::string_view unterminated("viewer", 4);
    EXPECT_EQ(printfFormat("%s %s %s %02X", std::string("a"), unterminated, "b", 10),
              "a view b 0A");
}

}  // namespace
}  // namespace platform
