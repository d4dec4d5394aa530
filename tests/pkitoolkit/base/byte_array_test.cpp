/*
 * Pins down ByteArray where its results are easy to guess wrong: empty sources, lengths that
 * change, input taken from its own buffer, hexadecimal text with odd digits, and base64 that is
 * refused. Each test works on local arrays and compares contents, and in places the terminating
 * zero as well.
 */
#include "pkitoolkit/src/util/byte_array.h"

#include "tests/pkitoolkit/expect_failure.h"

namespace {

using test::hexArray;

TEST(ByteArray, OnlySomeEmptyAssignmentsEmptyIt) {
    ByteArray bytes("kept");
    const ByteArray empty;
    bytes = empty;
    bytes = ByteArray();
    // Like the other empty sources here, this leaves the old bytes in place; only assigning ""
    // below clears them.
    bytes.setData("");
    ByteArray::Base64Encode(empty, &bytes);
    EXPECT_TRUE(ByteArray::Base64Decode(" \n", &bytes));
    EXPECT_STREQ(bytes.charData(), "kept");

    bytes = "";
    EXPECT_EQ(bytes.data(), nullptr);
}

TEST(ByteArray, GrowsWithZerosAndStaysTerminated) {
    ByteArray bytes("abcdef");
    bytes.resize(2);
    bytes.resize(4);
    // Index 4 is just past the end, so the write is ignored and the read below gives 0.
    bytes.set(4, 'x');
    EXPECT_EQ(bytes, hexArray("61 62 00 00"));
    EXPECT_EQ(bytes.at(4), 0);
    // Only three of the four bytes are filled; the fourth is still zero and ends the text. A count
    // of 0 fills all four.
    EXPECT_STREQ(bytes.fill('z', 3).charData(), "zzz");
    EXPECT_STREQ(bytes.fill('y', 0).charData(), "yyyy");
}

TEST(ByteArray, TakesItsOwnBytesAsInput) {
    ByteArray bytes("ab");
    // Growing may move the buffer that is being read, so the source must survive it. The 300-wide
    // format below forces the same for format.
    bytes.append(bytes);
    bytes.format("%s-%300s", bytes.charData(), "x");
    EXPECT_EQ(bytes.text(), "abab-" + std::string(299, ' ') + "x");
    bytes.setData(bytes.data() + 1, 2);
    EXPECT_EQ(bytes.text(), "ba");
}

TEST(ByteArray, TheTwoHexadecimalFormsDifferInCaseAndOddDigits) {
    ByteArray bytes = hexArray("0aff");
    ByteArray out;
    ByteArray::bin2str(bytes, &out);
    EXPECT_EQ(out.text(), "0aff");
    EXPECT_STREQ(bytes.toHexString(), "0AFF");

    // An odd last digit becomes a byte of its own, ab 0c, while fromHexString pads at the front:
    // 0a bc.
    ByteArray::str2bin("abc", &out);
    EXPECT_EQ(out, hexArray("ab0c"));
    for (const auto& [text, value] : {std::pair{"0Xabc", "0abc"}, {"1zzz34", "010101"}, {"", ""}}) {
        out.fromHexString(text);
        EXPECT_EQ(out, hexArray(value)) << text;
    }
}

TEST(ByteArray, DecodesBase64) {
    const struct {
        const char* text;
        bool accepted;
        const char* left;
    } cases[] = {
        {"Zg==", true, "f"},     {"Zm\r\n8 =", true, "fo"}, {"Zm9vYmFy", true, "foobar"},
        {"Zm9vY", false, "old"}, {"Zm9*", false, ""},       {"Z===", false, ""},
    };
    // After a refusal, out may hold its old text or be empty, so callers must go by the result and
    // not by the contents.
    for (const auto& [text, accepted, left] : cases) {
        ByteArray out("old");
        EXPECT_EQ(ByteArray::Base64Decode(text, &out), accepted) << text;
        EXPECT_EQ(out.text(), left) << text;
    }
}

}  // namespace
