/*
 * Checks the functions that encode a request, stamp it through a transport supplied by the caller,
 * and read replies and tokens. They report trouble as a returned failure with a kind and a detail,
 * and the tests compare both. The exchange fixture connects the transport to the practice
 * authority over HTTP; the other tests work on fixed bytes or on what openssl produces. The
 * TokenChecks passed along decide how much a token must prove: with none set, even one without
 * signers is read.
 */
#include "pkitoolkit/src/service/engine/tsp_engine.h"

#include "pkitoolkit/src/service/tsp/tsa.h"
#include "tests/pkitoolkit/service/service_test.h"

namespace {

using pkitoolkit::engine::Failure;
using pkitoolkit::engine::Result;
using namespace pkitoolkit::engine::tsp;
using Kind = Failure::Kind;
using test::openssl;
using testing::HasSubstr;

constexpr char kSha256[] = "2.16.840.1.101.3.4.2.1";
constexpr char kPolicy[] = "1.2.410.999999.3.2";

// SHA-256 of "abc" (FIPS 180-2, appendix B.1).
platform::Bytes abcDigest() {
    return *platform::fromHex("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// Spaces may separate the fields for reading. What remains must be valid hex, because the result
// is dereferenced without a check.
platform::Bytes bytesOf(const std::string& hex) {
    std::string digits = hex;
    std::erase(digits, ' ');
    return *platform::fromHex(digits);
}

TEST(TspEngine, RequestsKeepTheBytesOfEachFront) {
    test::writeFile("data", "abc");
    // -no_nonce matters: openssl would otherwise draw a random nonce and the bytes could not be
    // compared.
    const ByteArray fromOpenssl(openssl("ts -query -data data -sha256 -tspolicy " +
                                        std::string(kPolicy) + " -cert -no_nonce"));
    const struct {
        const char* name;
        // The first flag writes NULL parameters after the algorithm: true gives the 0500 in the
        // component's bytes, false ends the toolkit's 300a sequence right after the identifier.
        // The second flag adds the closing 0101ff. An empty policy and an absent nonce leave their
        // fields out.
        Request request;
        platform::Bytes expected;
    } cases[] = {
        {"openssl's own",
         {kSha256, true, abcDigest(), kPolicy, std::nullopt, true, {}},
         platform::toBytes(fromOpenssl.view())},
        // What the toolkit object encodes for a HAS-160 hash with two extensions, newest first.
        {"the toolkit object's",
         {"1.2.410.200004.1.2",
          false,
          bytesOf("aabb"),
          "",
          std::nullopt,
          false,
          {{"1.2.4", platform::toBytes("b"), true}, {"1.2.3", platform::toBytes("a"), false}}},
         bytesOf("302c 020101 3010 300a 0608 2a831a8c9a440102 0402aabb"
                 "a015 300a 06022a04 0101ff 040162 3007 06022a03 040161")},
        // The component's, whose nonce needs a leading zero.
        {"the component's",
         {kSha256,
          true,
          bytesOf("54e5b414d0831cf8ba9b4de4201c172739e866d31dbd4dad7e04584a67556c94"),
          "",
          bytesOf("00b279c80990a9938b"),
          true,
          {}},
         bytesOf("3044 020101 3031 300d 0609608648016503040201 0500 0420"
                 "54e5b414d0831cf8ba9b4de4201c172739e866d31dbd4dad7e04584a67556c94"
                 "0209 00b279c80990a9938b 0101ff")},
    };
    for (const auto& [name, request, expected] : cases) {
        const auto encoded = encodeRequest(request);
        ASSERT_TRUE(encoded) << name << encoded.failure().detail;
        EXPECT_EQ(platform::toHex(*encoded), platform::toHex(expected)) << name;
    }
    Request wrong{"not an identifier", false, abcDigest(), "", std::nullopt, false, {}};
    EXPECT_EQ(encodeRequest(wrong).failure().kind, Kind::NotBuilt);
}

class TspEngineExchange : public testing::Test {
protected:
    // `reply` is filled even when no token results, which lets the "reject" case read the
    // authority's status text.
    Result<Token> ask(const Request& request, const TokenChecks& checks, Reply* reply = nullptr) {
        const std::string url = pki.text("http_url") + "/TSAReq";
        // stamp() sees only bytes going out and coming back. A failed request becomes
        // Kind::Transport with the client's own text, which is how "cut" gets its detail. The
        // lambda refers to `url`, so it must not outlive this call.
        const Transport send = [&](platform::ByteView body) -> Result<platform::Bytes> {
            HttpPki client;
            const ByteArray sent(body);
            ByteArray answer;
            if (!client.request(HttpContentType::kTimeStampQuery, HttpContentType::kBinary,
                                url.c_str(), &sent, &answer)) {
                return Failure{Kind::Transport, client.getErrorInfo()};
            }
            return platform::toBytes(answer.view());
        };
        return stamp(request, send, checks, reply);
    }

    // The nonce is fixed so that openssl's printout can be compared with it. Its first byte, 01,
    // has a clear top bit and needs no zero in front.
    static Request request() {
        return {kSha256, true, abcDigest(), kPolicy, bytesOf("0102030405060708090a0b0c0d0e0f10"),
                true,    {}};
    }

    static constexpr TokenChecks kStrict{true, true, true};

    test::PracticePki pki;
};

TEST_F(TspEngineExchange, ATokenOfThePracticeAuthorityIsReadAsOpensslReadsIt) {
    const auto token = ask(request(), kStrict);
    ASSERT_TRUE(token) << static_cast<int>(token.failure().kind) << token.failure().detail;

    test::writeFile("token", token->encoding);
    test::writeFile("data", "abc");
    test::writeTrustedCas(pki);
    // openssl hashes the file itself here, which ties the digest in the request to the text "abc".
    // Without a query file it compares neither policy nor nonce, hence the checks on its printout.
    openssl("ts -verify -data data -token_in -in token -CAfile cas.pem");
    const std::string shown = openssl("ts -reply -token_in -in token -token_out -text");
    EXPECT_THAT(shown, HasSubstr(std::string("Policy OID: ") + kPolicy));
    EXPECT_THAT(shown, HasSubstr("Nonce: 0x0102030405060708090A0B0C0D0E0F10"));
    EXPECT_THAT(shown, HasSubstr("Serial number: 0x" +
                                 platform::toUpper(platform::toHex(token->info.serialNumber))));
    EXPECT_EQ(token->info.version, 1);
    EXPECT_EQ(token->info.algorithm, kSha256);
    EXPECT_EQ(token->info.imprint, abcDigest());
    EXPECT_EQ(token->signers, 1);
    EXPECT_EQ(token->info.tsaName, "cn=PracticeTSA,ou=service,o=Quillmark,c=KR");
    const auto signer = test::certificateOf(ByteArray(token->signerCertificate));
    EXPECT_STREQ(signer.getSubjectDN(), "cn=PracticeTSA,ou=service,o=Quillmark,c=KR");
}

TEST_F(TspEngineExchange, EachFaultOfTheAuthorityHasItsKind) {
    // The detail depends on the kind: the reply's status number for Status, the signer's index
    // from 0 for Signer, a message for Malformed and Transport. An empty string is found in any
    // text, so those rows test the kind alone.
    const struct {
        const char* fault;
        Kind kind;
        const char* detail;
    } cases[] = {
        {"reject", Kind::Status, "2"},
        {"modified", Kind::Status, "1"},
        {"replay", Kind::Nonce, ""},
        {"other-digest", Kind::Imprint, ""},
        {"other-policy", Kind::Policy, ""},
        {"bad-signature", Kind::Signer, "0"},
        {"no-certificate", Kind::NotAnswered, "0"},
        {"garbage", Kind::Malformed, "ASN1 Error"},
        {"cut", Kind::Transport, "HTTP Return Code(18)"},
    };
    for (const auto& [fault, kind, detail] : cases) {
        pki.misbehave("tsa", fault);
        Reply reply;
        const auto token = ask(request(), kStrict, &reply);
        ASSERT_FALSE(token) << fault;
        EXPECT_EQ(token.failure().kind, kind) << fault;
        EXPECT_THAT(test::utf8(ByteArray(token.failure().detail)), HasSubstr(detail)) << fault;
        if (fault == std::string("reject")) {
            EXPECT_EQ(reply.statusTexts, std::vector<std::string>{"bad"});
        }
    }
    // Without the checks, a token that carries no certificate is read unchecked.
    pki.misbehave("tsa", "no-certificate");
    const auto unchecked = ask(request(), {});
    ASSERT_TRUE(unchecked) << unchecked.failure().detail;
    EXPECT_TRUE(unchecked->signerCertificate.empty());
}

TEST(TspEngineToken, OtherSignedDataIsNoToken) {
    test::PracticePki pki;
    const test::Holder holder = pki.issue();
    test::writePem("signer.pem", holder.der);
    test::writeFile("key", holder.keyInfo.view());
    test::writeFile("data", "abc");
    const ByteArray other(
        openssl("cms -sign -nodetach -in data -binary -signer signer.pem -inkey key -outform DER"));
    // The signature is good and no check is switched on, so the content type alone causes the
    // refusal; the detail names the type found. Empty input, further down, counts as NotAnswered
    // instead of Malformed.
    const auto token = readToken(other.view(), {});
    ASSERT_FALSE(token);
    EXPECT_EQ(token.failure().kind, Kind::Malformed);
    EXPECT_EQ(token.failure().detail, "1.2.840.113549.1.7.1");
    EXPECT_EQ(readToken(platform::asBytes("x"), {}).failure().kind, Kind::Malformed);
    EXPECT_EQ(readToken({}, {}).failure().kind, Kind::NotAnswered);
    EXPECT_EQ(readReply(platform::asBytes("x")).failure().kind, Kind::Malformed);
}

// A SignedData around a TSTInfo, without any signer.
TEST(TspEngineToken, ATokenWithoutSignersPassesOnlyUnchecked) {
    // The lengths nest: a TSTInfo of 38 bytes (26) makes an OCTET STRING of 40 (28), inside a tag
    // of 42 (2a), and so on out to 3051. A field that changes size alters every length around it.
    // The two 3100 are the empty sets of digest algorithms and signers.
    const platform::Bytes token = bytesOf(
        "3051 06092a864886f70d010702 a044 3042 020103 3100"
        "3039 060b2a864886f70d0109100104 a02a 0428"
        "3026 020101 06022a03 3009 300406022a03 0401aa 020101 180f 32303236313330313030303030305a"
        "3100");
    const auto unchecked = readToken(token, {});
    ASSERT_TRUE(unchecked) << unchecked.failure().detail;
    EXPECT_EQ(unchecked->signers, 0);
    // Month 13 shows that the time is handed on as text, without a calendar check.
    EXPECT_EQ(unchecked->info.genTime, "20261301000000Z");
    // The first check alone is enough to refuse a token that nobody signed.
    EXPECT_EQ(readToken(token, {true, false, false}).failure().kind, Kind::NotAnswered);
}

}  // namespace
