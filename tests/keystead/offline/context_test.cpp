/*
 * Drives the C interface and a few of its inner helpers through one context, comparing each result
 * with an exact number or text. Apart from the life-cycle test, which makes and ends a context of
 * its own, the tests use the Toolkit fixture for `ctx`, for the result buffer `out` and for the
 * error text of the last operation. Many steps lean on the one before: `out` is passed on as the
 * next call's input, and a failed call must leave behind what the next one reads.
 */
#include "keystead/cltk/api_call.h"
#include "keystead/cltk/checks.h"
#include "keystead/cltk/config_file.h"
#include "keystead/cltk/util.h"
#include "tests/keystead/offline/toolkit.h"

namespace test::offline {
namespace {

using keystead::cltk::ConfigFile;
using keystead::cltk::getTimeOutOption;

// The order of calls is the test. The failed first call must leave `ctx` fit for the second; once
// a context exists, a further Init is refused with 1000 and the home directory of the earlier call
// stays.
TEST(Context, LifeCycle) {
    CLTK_API_CTX* ctx = nullptr;
    EXPECT_EQ(CLTK_API_Init(&ctx, ""), 1003);
    // The path ends in a slash and a backslash, and the stored one in a single slash, so the
    // separators at the end are brought to one form.
    ASSERT_EQ(CLTK_API_Init(&ctx, "/a/b/\\"), 0);
    EXPECT_EQ(CLTK_API_Init(&ctx, "/other"), 1000);
    EXPECT_EQ(ctx->pszHomeDir, "/a/b/");
    EXPECT_EQ(CLTK_API_Final(&ctx), 0);
    // Final takes the address of the pointer, so ending the same variable twice succeeds, and a
    // later call reports 1001 instead of using the ended context.
    EXPECT_EQ(CLTK_API_Final(&ctx), 0);
    EXPECT_EQ(CLTK_UTIL_CompareDN(ctx, "cn=a", "cn=a"), 1001);
}

TEST_F(Toolkit, ErrorTextLastsUntilTheNextOperationAndIsCutToFit) {
    EXPECT_EQ(CLTK_BASE64_Encode(ctx, text("a"), nullptr), 1004);
    const std::string expected = "[CLTK_BASE64_Encode] pEncData의 포인터가 NULL입니다."_ko;
    const int length = static_cast<int>(expected.size());
    char buffer[100] = "x";
    // A size of 0 leaves no room even for the terminating zero, so the buffer has to keep its old
    // "x".
    EXPECT_EQ(CLTK_API_GetErrorMsg(ctx, 0, buffer), 1005);
    EXPECT_STREQ(buffer, "x");
    // The size counts bytes and includes the terminating zero: `length` bytes hold the text
    // without its last byte, and only `length + 1` hold it whole. Reading the text, even with a
    // failure, does not replace it.
    EXPECT_EQ(CLTK_API_GetErrorMsg(ctx, length, buffer), 1005);
    EXPECT_EQ(buffer, expected.substr(0, expected.size() - 1));
    EXPECT_EQ(CLTK_API_GetErrorMsg(ctx, length + 1, buffer), 0);
    EXPECT_EQ(buffer, expected);
    EXPECT_EQ(CLTK_BASE64_Encode(ctx, text("a"), &out), 0);
    EXPECT_EQ(CLTK_API_GetErrorMsg(ctx, sizeof buffer, buffer), 1006);
}

TEST_F(Toolkit, RecordsAndByteStringsCanBeFilledFromThemselves) {
    CLTK_BINSTR_SetData("abcdef", 6, &out);
    // The source lies inside the buffer being replaced, so the bytes must be copied before the old
    // storage is released: three bytes from offset 2 of "abcdef" are "cde".
    CLTK_BINSTR_SetData(out.data + 2, 3, &out);
    EXPECT_STREQ(reinterpret_cast<const char*>(out.data), "cde");
    EXPECT_EQ(CLTK_BINSTR_SetData(nullptr, 5, &out), 0);
    EXPECT_EQ(out.data, nullptr);

    ByteString bytes = "abc";
    // Again the argument views the string's own storage, which may move as it grows. "abc" doubles
    // to "abcabc", is cut to "abca", and gains its own first two bytes: "abcaab".
    bytes += bytes;
    bytes.resize(4);
    EXPECT_STREQ(bytes.append(bytes.view().first(2)).c_str(), "abcaab");
}

TEST_F(Toolkit, PemHasCrLfLinesThatStrictBase64Refuses) {
    // 49 bytes are one more than a full line holds: 48 bytes make 16 groups "YWFh", which are 64
    // characters, and the last byte makes "YQ==" on a line of its own.
    const std::string data(49, 'a');
    std::string line;
    for (int i = 0; i < 16; ++i) {
        line += "YWFh";
    }
    ASSERT_EQ(CLTK_PEM_Encode(ctx, 3, text(data), &out), 0);
    EXPECT_EQ(out.bytes().text(),
              "-----BEGIN X509 CRL-----\r\n" + line + "\r\nYQ==\r\n-----END X509 CRL-----");
    ASSERT_EQ(CLTK_PEM_Encode(ctx, 0, text(data), &out), 0);
    // This failure and the next must leave `out` as it is, because the decoding after them reads
    // the PEM text from it.
    EXPECT_EQ(CLTK_BASE64_Decode(ctx, &out, &out), 5501);
    EXPECT_EQ(CLTK_PEM_Encode(ctx, 6, text(data), &out), 6009);
    ASSERT_EQ(CLTK_PEM_Decode(ctx, &out, &out), 0);
    EXPECT_EQ(out.bytes().text(), data);

    // PEM decoding is lenient where the plain one is strict: it skips text before the BEGIN line,
    // takes any label, ignores the blank inside "YW Jj" and accepts a shortened END line.
    ASSERT_EQ(CLTK_PEM_Decode(ctx, text("x\n-----BEGIN ANY-----\nYW Jj\n-----END"), &out), 0);
    EXPECT_EQ(out.bytes().text(), "abc");
    // Refused are a BEGIN line that does not end, a body without an END line, a length that is no
    // multiple of four, and data after the padding.
    for (const char* bad : {"-----BEGIN A", "-----BEGIN A-----\nYWJj", "YWJ", "YQ==YQ=="}) {
        EXPECT_EQ(CLTK_PEM_Decode(ctx, text(bad), &out), 5503) << bad;
    }
}

TEST_F(Toolkit, ObjectSetsWrapEachObjectInAnOctetString) {
    const ByteString set = objectSet({"ab", "c"});
    // The outer length 7 is 4 bytes for "ab" (04 02 61 62) and 3 for "c" (04 01 63).
    EXPECT_EQ(set, fromHex("3007 04026162 040163"));
    int count = 0;
    EXPECT_EQ(CLTK_UTIL_GetObjectCount(ctx, Input(set), &count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(CLTK_UTIL_GetObject(ctx, Input(set), 1, &out), 0);
    EXPECT_EQ(out.bytes().text(), "c");
    // A negative index is a bad argument, 1004, while an index equal to the count gets an error of
    // its own whose text names both numbers.
    EXPECT_EQ(CLTK_UTIL_GetObject(ctx, Input(set), -1, &out), 1004);
    EXPECT_EQ(CLTK_UTIL_GetObject(ctx, Input(set), 2, &out), 7502);
    EXPECT_EQ(errorText(),
              "[CLTK_UTIL_GetObject] 객체 집합에는 2개의 객체를 포함하고 있으므로 2번째(0-base) "
              "객체는 획득할 수 없습니다.");
    EXPECT_EQ(CLTK_UTIL_AddObject(ctx, text("d"), &out), 7500);
    EXPECT_EQ(CLTK_UTIL_GetObjectCount(ctx, Input(fromHex("3002 3000")), &count), 7500);
}

TEST_F(Toolkit, DnComparisonIgnoresOrderAndTheCaseOfPrintableValues) {
    // Parts may come in any order, "+" separates them as a comma does, and a comma inside "A,
    // Inc." belongs to the value. "s" and "ST" name the same type. The unknown type "x" must match
    // in case, and so must the value of "e", since "@" is no PrintableString character. Each part
    // is matched once: "ou=a" twice does not cover "ou=b".
    const std::tuple<const char*, const char*, int> cases[] = {
        {"cn=Kim,o=A,c=KR", "C=kr, CN=KIM, O=a", 0},
        {"o=A, Inc.,s=Seoul", "ST=seoul,O=a, inc.", 0},
        {"cn=a+ou=b,c=KR", "ou=b,c=KR,cn=a", 0},
        {"x=1", "x=1", 0},
        {"x=1", "X=1", 7503},
        {"e=a@b", "e=A@b", 7503},
        {"cn=a,c=KR", "cn=a,c=KR,o=b", 7503},
        {"ou=a,ou=b", "ou=a,ou=a", 7503},
        {"cn=a", "", 1004},
    };
    for (const auto& [first, second, result] : cases) {
        EXPECT_EQ(CLTK_UTIL_CompareDN(ctx, first, second), result) << first << " / " << second;
    }
}

TEST_F(Toolkit, ConfigurationNamesAreExactAndASectionWithoutDnEndsTheLookUp) {
    int seconds = 0;
    EXPECT_EQ(getTimeOutOption(*ctx, &seconds), 1);
    CLTK_API_SetConfFile(ctx, (home().string() + "\\a.conf").c_str());
    EXPECT_EQ(getTimeOutOption(*ctx, &seconds), 2);
    // None of these lines may count: the name in lower case, a longer name, a name after a blank,
    // and the right name in another section.
    writeFile("a.conf", "[CLTK_OPTION]\ntime_out=7\nTIME_OUTS=8\n TIME_OUT=9\n[B]\nTIME_OUT=6");
    EXPECT_EQ(getTimeOutOption(*ctx, &seconds), 3);

    writeFile("a.conf",
              "[CLTK_OPTION]\r\nTIME_OUT = 30\r\n[VALIDATOIN_OPTION]\nCA_INFO_COUNT=3\n"
              "[CA_INFO1]\nCA_DN=cn=A,c=KR\nDIR_URL=\tldap://a \r\n[CA_INFO2]\nCA_DN=\n"
              "[CA_INFO3]\nCA_DN=cn=B\n");
    EXPECT_EQ(getTimeOutOption(*ctx, &seconds), 0);
    EXPECT_EQ(seconds, 30);
    const ConfigFile file = ConfigFile::of(*ctx);
    // The DN is compared without regard to order or case, and the search ends at the first
    // section, before the empty CA_DN of the second matters.
    EXPECT_EQ(file.caSection("c=kr,cn=a"), "CA_INFO1");
    EXPECT_EQ(file.text("CA_INFO1", "DIR_URL"), "ldap://a");
    // "cn=B" stands in the third section, but the second has an empty CA_DN, which ends the search
    // with an error. With no operation name given, the error text has no "[name]" in front.
    EXPECT_EQ(keystead::cltk::apiCall(ctx, nullptr, [&] { file.caSection("cn=B"); }), 6016);
    EXPECT_EQ(errorText(), "환경파일에서 [CA_INFO2]의 CA_DN 정보를 읽는데 실패하였습니다.");
}

TEST_F(Toolkit, TimeTextIsLocalUnlessItEndsInZ) {
    // In POSIX notation "KST-9" is nine hours ahead of UTC, so 09:01:00 local time is 00:01:00
    // UTC, or 60 seconds.
    const ScopedVariable zone("TZ", "KST-9");
    using keystead::cltk::parseTimeText;
    EXPECT_EQ(parseTimeText("20380119031407Z"), 2147483647);
    EXPECT_EQ(parseTimeText("19700101000100z"), 60);
    EXPECT_EQ(parseTimeText("19700101090100"), 60);
    // The first is one second past 2147483647, the second lies before 1970. The last has the right
    // 14 characters but a sign in place of a digit, so checking the length would not be enough to
    // refuse it.
    for (const char* bad : {"20380119031408Z", "19691231235959Z", "19700101000010Z", "2020",
                            "20200101000000ZZ", "2020-101000000"}) {
        EXPECT_EQ(keystead::cltk::apiCall(ctx, "op", [&] { parseTimeText(bad); }), 3004) << bad;
    }
}

}  // namespace
}  // namespace test::offline
