/*
 * Tests time stamps from request to token against the practice authority's server. The fixture's
 * stamp requests a token for the text "abc" and leaves it in out, which the tests then verify,
 * take apart or compare with what openssl says of the same bytes. Since out and the error text
 * belong to the latest call, the order of calls within a test matters. One test runs this program
 * a second time to see which logs it leaves.
 */
#include "keystead/cltk/tsp.h"

#include <filesystem>

#include "tests/keystead/online/online.h"

namespace test::online {
namespace {

class TimeStamp : public Online {
protected:
    int stamp(int digest, const char* policy = nullptr, ByteView certificate = {},
              ByteView key = {}) {
        // The request is signed only if a certificate is given; the key then has to come with it.
        return CLTK_TSP_TimeStampData(ctx, authority.host(), port, digest, policy, text("abc"),
                                      certificate.empty() ? 0 : 1, Input(certificate), Input(key),
                                      &out);
    }

    // A member and not a constant, so that a test can turn stamp to another port.
    int port = authority.httpPort();
};

TEST_F(TimeStamp, TokensVerifyHereAndWithOpenssl) {
    const std::string folder = authority.folder();
    writeFile("data", "abc");
    // 4, 2 and 1 stand for SHA-256, MD5 and SHA-1. openssl accepts all three tokens, while
    // CLTK_TSP_VerifyToken answers 5007 to the first. SHA-1 has to stay last or at least a digest
    // that verifies, as the checks after the loop use the token left in out.
    for (const auto& [digest, code] : {std::pair{4, 5007}, {2, 0}, {1, 0}}) {
        ASSERT_EQ(stamp(digest), 0) << errorText();
        writeFile("token", out.view());
        openssl("ts -verify -data data -token_in -in token -CAfile " + folder +
                "/root.pem -untrusted " + folder + "/ca.pem");
        EXPECT_EQ(CLTK_TSP_VerifyToken(ctx, text("abc"), &out), code);
    }
    EXPECT_EQ(CLTK_TSP_VerifyToken(ctx, text("abd"), &out), 8506);
    forEachMisfit(out.bytes(), [&](const ByteString& token) {
        EXPECT_EQ(CLTK_TSP_VerifyToken(ctx, text("abc"), Input(token)), 8508);
    });
}

// The time-stamp engine lies in the PKI toolkit's library, whose log a manager process never
// starts: this test's own program, run in an empty folder, stamps and verifies there and leaves
// no log of the toolkit, which would start in the folder that it runs in.
TEST(TimeStampLog, AManagerProcessThatStampsOpensNoLogOfTheToolkit) {
    // The link gives an absolute path, which still holds after the cd below.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    std::filesystem::create_directory("run");
    // The output goes beside the folder that is searched, not into it. "|| true" lets a failed run
    // reach the check of its output, which also catches a filter that no longer matches a test.
    shell("cd run && " + quote(self) +
          " --gtest_filter=TimeStamp.TokensVerifyHereAndWithOpenssl > ../run.txt 2>&1 || true");
    EXPECT_THAT(readText("run.txt"), HasSubstr("[  PASSED  ] 1 test"));
    std::string logs;
    for (const auto& entry : std::filesystem::recursive_directory_iterator("run")) {
        const std::string name = entry.path().filename();
        logs += name == "log" || name.starts_with("LogFile_") ? entry.path().string() + "\n" : "";
    }
    EXPECT_EQ(logs, "");
}

TEST_F(TimeStamp, FieldsAreThoseThatOpensslShows) {
    ASSERT_EQ(stamp(1, "1 2 410 999999 3 2"), 0) << errorText();
    writeFile("token", out.view());
    const std::string shown = openssl("ts -reply -token_in -in token -token_out -text");
    // openssl shows the time in GMT; date turns it into local time, and sed drops the fraction's
    // trailing zeros, with the point if nothing is left: ".250000000" becomes ".25".
    const std::string localTime = shell(
        "date -d \"$(openssl ts -reply -token_in -in token -token_out -text | "
        "sed -n 's/Time stamp: //p')\" '+%Y-%m-%d %H:%M:%S.%N' | sed 's/\\.\\?0*$//' | tr -d "
        "'\\n'");

    char policy[64] = "untouched", digest[64], hash[64], serial[64], time[64], nonce[64];
    Output server;
    const auto read = [&](int size) {
        return CLTK_TSP_GetTokenInfo_Text(ctx, &out, size, policy, digest, hash, serial, time,
                                          nonce, &server);
    };
    // The size holds for each of the text buffers. The SHA-1 hash takes 40 digits and a final
    // zero, so 41 is the least that will do, and with 40 the policy is left untouched.
    EXPECT_EQ(read(40), 1004);
    EXPECT_STREQ(policy, "untouched");
    ASSERT_EQ(read(41), 0);
    EXPECT_STREQ(policy, "1.2.410.999999.3.2");
    EXPECT_STREQ(digest, "SHA1");
    EXPECT_STREQ(hash, "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(time, localTime);
    EXPECT_THAT(shown, HasSubstr("Serial number: 0x" + platform::toUpper(serial)));
    trust(authority.root());
    EXPECT_EQ(verify(server.view(), 7, "", CLTK_CERT_TSA_SERVER), 0);

    Output hashBytes, serialBytes, nonceBytes;
    int seconds = 0;
    int microseconds = 0;
    ASSERT_EQ(CLTK_TSP_GetTokenInfo(ctx, &out, 64, policy, digest, &hashBytes, &serialBytes,
                                    &seconds, &microseconds, &nonceBytes, &server),
              0);
    EXPECT_EQ(nonceBytes.length, 16);
    EXPECT_EQ(platform::toHex(nonceBytes.view()), nonce);
    // The seconds and microseconds are joined into one number, as date prints them with %s%6N. The
    // LL is needed because the product does not fit into an int.
    EXPECT_EQ(std::to_string(seconds * 1'000'000LL + microseconds) + "\n",
              shell("date -d " + quote(localTime) + " +%s%6N"));
}

TEST_F(TimeStamp, SignedRequestsNeedASigningPair) {
    const auto pairs = authority.issuePairs({{"bits", 1024}});
    EXPECT_EQ(stamp(1, nullptr, pairs.sign.certificate, pairs.sign.key), 0) << errorText();
    // The pair named km is refused by its certificate with 3000. Below, a certificate in the key's
    // place gives 2000.
    EXPECT_EQ(stamp(1, nullptr, pairs.km.certificate, pairs.km.key), 3000);
    EXPECT_EQ(stamp(1, nullptr, pairs.sign.certificate, pairs.sign.certificate), 2000);
}

TEST_F(TimeStamp, RepliesMustAnswerTheRequest) {
    // "reject" has to stay last, because the check after the loop reads the error text of the
    // final case.
    const std::pair<const char*, int> cases[] = {
        {"replay", 1536},        {"other-digest", 8506}, {"other-policy", 8507},
        {"bad-signature", 8504}, {"garbage", 8504},      {"cut", 8503},
        {"huge", 8503},          {"modified", 8505},     {"reject", 8505},
    };
    for (const auto& [fault, code] : cases) {
        authority.misbehave("tsa", fault);
        EXPECT_EQ(stamp(4, "1 2 410 999999 3 2"), code) << fault << errorText();
        EXPECT_TRUE(out.view().empty());
    }
    EXPECT_THAT(errorText(), HasSubstr("(사유[2] : bad)"));
    // The same policy passes with blanks in FieldsAreThoseThatOpensslShows; written with dots, it
    // ends in the code for another policy.
    EXPECT_EQ(stamp(1, "1.2.410.999999.3.2"), 8507);
    EXPECT_EQ(stamp(5), 5007);
    port = kClosedPort;
    EXPECT_EQ(stamp(1), 8501);
}

}  // namespace
}  // namespace test::online
