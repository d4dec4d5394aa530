/*
 * Checks the login data and the OPP message list against a separate encoder, a Python script that
 * is run for each expected encoding. Encoding tests fill an object and compare its bytes with the
 * script's; decoding tests feed the script's bytes to the object and read the fields back. A
 * malformed message must leave earlier contents in place. The integer test needs no script, as it
 * only reads back text that it has added.
 */
#include <climits>
#include <memory>

#include "pkitoolkit/src/service/messages/login_data.h"
#include "pkitoolkit/src/service/messages/opp_messages.h"
#include "tests/pkitoolkit/service/service_test.h"
#include "tests/support/locations.h"

namespace {

// Fields are given as hex, with "-" for an empty one. The arguments go to the shell unquoted, so
// they must stay plain words.
ByteArray peerEncoding(const std::string& arguments) {
    const auto peer = test::sourceDir() / "tests/pkitoolkit/service/messages_peer.py";
    return ByteArray(test::shell("/usr/bin/python3 " + test::quote(peer) + " " + arguments));
}

TEST(LoginData, EncodesAsThePeerDoesWithTheLastItemFirst) {
    LoginDataProcess login;
    EXPECT_EQ(OUTPUT_OF(login.encode), peerEncoding("login - - - -"));

    login.setSessionID("s");
    login.setRandom(test::hexArray("00ff00"));
    login.setSSN("80");
    login.setUserData("u");
    login.setExtData("a");
    login.setExtData("b");
    ASSERT_TRUE(login.encodeFile("login.der"));
    // "a" was added before "b", yet the expected message has 62 before 61.
    EXPECT_EQ(test::fileArray("login.der"), peerEncoding("login 73 00ff00 3830 75 62 61"));
}

TEST(LoginData, ReadsThePeersMessageAndKeepsItWhenTheNextIsMalformed) {
    test::writeFile("login.der", peerEncoding("login 73 00ff00 3830 - 62 61").view());
    LoginDataProcess login;
    ASSERT_TRUE(login.decodeFile("login.der"));
    // The input is valid DER of the other message kind, so it is refused for its structure; the
    // reads below still see the first message.
    EXPECT_FALSE(login.decode(peerEncoding("list 61")));

    EXPECT_EQ(OUTPUT_OF(login.getSessionID), "s");
    EXPECT_EQ(OUTPUT_OF(login.getRandom), test::hexArray("00ff00"));
    EXPECT_EQ(*std::unique_ptr<ByteArray>(login.getSSN()), "80");
    EXPECT_EQ(login.getExtDataCount(), 2);
    EXPECT_EQ(OUTPUT_OF(login.getExtData, 1), "a");

    ByteArray out("before");
    // Index 2 is past the two items and leaves the output untouched, whereas an absent field that
    // is asked for by name empties it.
    login.getExtData(2, &out);
    EXPECT_EQ(out, "before");
    login.getUserData(&out);
    EXPECT_TRUE(out.isEmpty());
}

TEST(OppMessages, EncodeAsThePeerDoes) {
    OPPMsgsProcess list;
    EXPECT_EQ(list.toASN1Object(), peerEncoding("list"));

    const unsigned char bytes[] = {0, 1};
    // Numbers are stored as decimal text: -5 becomes the bytes 2d 35.
    list.add(-5);
    list.add('A');
    list.add("xy");
    list.add(bytes, 2);
    list.add(ByteArray());
    EXPECT_EQ(list.toASN1Object(), peerEncoding("list 2d35 41 7879 0001 -"));
}

TEST(OppMessages, AppendAfterDecodingAndSurviveMalformedInput) {
    OPPMsgsProcess list;
    ASSERT_EQ(list.decode(peerEncoding("list 41 -")), 2);
    EXPECT_FAILURE(PKIException, 2001, "ASN1 Error", list.decode("no DER"));
    // The failed decode has kept both items, so this becomes the third, at index 2, and index 3
    // lies past the end.
    list.add("x");

    EXPECT_EQ(list.toASN1Object(), peerEncoding("list 41 - 78"));
    EXPECT_EQ(list.getChar(0), 'A');
    EXPECT_EQ(list.getChar(1), 0);
    EXPECT_TRUE(list.get(3).isEmpty());
}

TEST(OppMessages, EveryIntReadsBackAndNothingElseDoes) {
    // Leading digits are read and the rest ignored, but a value one beyond the int range gives 0
    // and is not clamped. The last row has twelve characters, one more than INT_MIN needs, and
    // gives 0 although its value would fit.
    const std::pair<const char*, int> cases[] = {
        {"12ab", 12},      {"ab", 0},          {"2147483647", INT_MAX}, {"-2147483648", INT_MIN},
        {"2147483648", 0}, {"-2147483649", 0}, {"000000000001", 0},
    };
    for (const auto& [text, number] : cases) {
        OPPMsgsProcess list;
        list.add(text);
        EXPECT_EQ(list.getInt(0), number) << text;
    }
}

}  // namespace
