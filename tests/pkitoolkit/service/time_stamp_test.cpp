/*
 * Exercises the time-stamp object in both roles: as a client that queries the practice authority
 * over HTTP, and as an authority whose own answer openssl verifies. The fixture's ask() builds a
 * query, leaves it in a file and keeps the answer and token in members, which the tests hand to
 * openssl or back to the object. Files go by relative names, so the object and the openssl
 * commands have to share a working directory. The tests outside the fixture need no authority and
 * use handwritten DER.
 */
#include "pkitoolkit/src/service/tsp/tsa.h"
#include "tests/pkitoolkit/service/service_test.h"

namespace {

using test::openssl;
using testing::HasSubstr;

constexpr char kData[] = "what is stamped";

class TimeStamp : public testing::Test {
protected:
    TSA_ERROR_TYPE ask(TSA& tsa, bool withCertificate = true) {
        // With false the text itself goes in and is hashed; true, as in the test of the handmade
        // bytes, takes the given bytes as the finished digest.
        tsa.setRequestMessageImprint(ByteArray(kData), kAlgSha256, false);
        tsa.setRequestNonce();
        tsa.setCertReq(withCertificate);
        tsa.encodeRequestFile("query");
        const std::string url = pki.text("http_url") + "/TSAReq";
        return tsa.timeStampRequestFile(url.c_str(), "query", &response, &token);
    }

    test::PracticePki pki;
    ByteArray response;
    ByteArray token;
};

TEST_F(TimeStamp, OpensslAnswersOurRequest) {
    TSA tsa;
    tsa.setReqPolicyIdDotVal("1.2.410.999999.3.2");
    response = "left over";
    ASSERT_EQ(ask(tsa), TSA_SUCCESS) << test::utf8(tsa.getErrorInfo());

    test::writeFile("token", token.view());
    test::writeTrustedCas(pki);
    // -token_in announces a bare token instead of a whole reply, and -queryfile makes openssl
    // compare the token with the query, nonce included.
    openssl("ts -verify -queryfile query -in token -token_in -CAfile cas.pem");
    EXPECT_THAT(openssl("ts -reply -in token -token_in -text"), HasSubstr("1.2.410.999999.3.2"));

    EXPECT_TRUE(tsa.verifyResponse());
    EXPECT_TRUE(tsa.verifyToken(token, nullptr, kData));
    EXPECT_FALSE(tsa.verifyToken(token, nullptr, "What is stamped"));
    EXPECT_EQ(OUTPUT_OF(tsa.getResponseNonce), OUTPUT_OF(tsa.getRequestNonce));
    EXPECT_EQ(OUTPUT_OF(tsa.getResponseTSAName), "cn=PracticeTSA,ou=service,o=Quillmark,c=KR");

    const auto certificate = test::certificateOf(OUTPUT_OF(tsa.getResponseTSACert));
    EXPECT_STREQ(certificate.getSubjectDN(), "cn=PracticeTSA,ou=service,o=Quillmark,c=KR");
    TSA later;
    EXPECT_EQ(later.decodeTimeStampToken(token), 0);
    EXPECT_EQ(OUTPUT_OF(later.getGenTime), OUTPUT_OF(tsa.getGenTime));
    EXPECT_NO_THROW(later.getSigningCertificate(nullptr, nullptr));
}

TEST_F(TimeStamp, ATokenWithoutItsCertificateDecodesButNeverVerifies) {
    TSA tsa;
    // This exchange leaves a certificate in the object, so the empty output at the end also proves
    // that the second answer replaced it.
    ASSERT_EQ(ask(tsa), TSA_SUCCESS);
    ASSERT_EQ(ask(tsa, false), TSA_SUCCESS);
    EXPECT_FALSE(tsa.isCertRequest());
    EXPECT_FALSE(tsa.verifyToken(token, nullptr, kData));
    EXPECT_TRUE(OUTPUT_OF(tsa.getResponseTSACert).isEmpty());
}

TEST_F(TimeStamp, AFailedExchangeIsNeverASuccess) {
    const struct {
        const char* fault;
        TSA_ERROR_TYPE result;
        const char* text;
    } cases[] = {
        {"reject", TSA_STATUS_ERROR, "PKIFailureInfo=2, "},
        {"modified", TSA_STATUS_ERROR, "PKIFailureInfo=1, "},
        {"garbage", TSA_RESPONSE_ERROR, "올바른 데이터형식이 아닙니다."},
        {"bad-signature", TSA_RESPONSE_ERROR, "0 번째 서명값이 다릅니다."},
        {"cut", TSA_HTTP_ERROR, "HTTP Return Code(18)"},
        {"huge", TSA_HTTP_ERROR, "HTTP Return Code(18)"},
        {"stall", TSA_HTTP_ERROR, "HTTP Return Code(28)"},
    };
    for (const auto& [fault, result, text] : cases) {
        // Only this case waits for the time-out, so the short one is set here, before the client
        // is made; as the last row it leaves the others their default.
        if (fault == std::string("stall")) {
            test::shortenTimeout();
        }
        TSA tsa;
        pki.misbehave("tsa", fault);
        EXPECT_EQ(ask(tsa), result) << fault;
        EXPECT_THAT(test::utf8(tsa.getErrorInfo()), HasSubstr(text));
    }
}

TEST_F(TimeStamp, VerifyingRefusesAForgedTokenAndOtherSignedData) {
    TSA tsa;
    pki.misbehave("tsa", "bad-signature");
    // The error still delivers the token, which both calls below need: the same wrong signature is
    // 6510 when verifying and 6504 when decoding.
    ASSERT_EQ(ask(tsa), TSA_RESPONSE_ERROR);
    EXPECT_FAILURE(TSAException, 6510, "0 번째", (void)tsa.verifyToken(token, nullptr));
    EXPECT_FAILURE(TSAException, 6504, "0 번째", tsa.decodeTimeStampToken(token));

    const test::Holder holder = pki.issue();
    test::writePem("signer.pem", holder.der);
    test::writeFile("key", holder.keyInfo.view());
    const ByteArray other(openssl(
        "cms -sign -nodetach -in query -binary -signer signer.pem -inkey key -outform DER"));
    EXPECT_FAILURE(TSAException, 6504, "(OID=1.2.840.113549.1.7.1)",
                   tsa.decodeTimeStampToken(other));
}

TEST_F(TimeStamp, OpensslVerifiesOurAnswerToItsRequest) {
    const test::Holder signer = pki.issue({{"usage", "tsa"}});
    test::writeFile("data", kData);
    test::writeFile("ca.der", pki.ca());
    openssl("ts -query -data data -sha256 -cert -out query");

    TSA tsa;
    ASSERT_TRUE(tsa.decodeRequestFile("query"));
    EXPECT_TRUE(tsa.isCertRequest());
    ByteArray nonce;
    // The getter gives hex text but setResponseNonce takes raw bytes. Without the conversion the
    // answer's nonce would differ from the query's and openssl would refuse it.
    nonce.fromHexString(OUTPUT_OF(tsa.getRequestNonce).c_str());
    tsa.setTSTInfoVersion(1);
    tsa.setRespPolicyIdDotVal("1.2.3.4");
    tsa.setRespMessageImprint(OUTPUT_OF(tsa.getRequestMessageImprint));
    // The top bit of ab is set, so a DER INTEGER needs the zero in front: 00ab is 171, ab alone
    // would be -85.
    tsa.setRespSerialNumber(test::hexArray("00ab"));
    tsa.setRespGeneralTime("20260102030405Z");
    tsa.setAccuracyResp(1, 0, 7);
    tsa.setResponseOrdering(true);
    tsa.setResponseNonce(nonce);
    tsa.setResponseTSAFromCert(signer.der);
    tsa.setResponseStatus(0, "", -1);
    // openssl is given only the root below, so the issuing certificate must travel inside the
    // answer. The list holds its file name, not its bytes.
    const QList<ByteArray> chain{"ca.der"};
    tsa.setResponseSignature(signer.der, test::keyFileOf(signer.keyInfo), test::kPassword,
                             test::kSha256WithRsa, &chain);
    tsa.encodeResponseFile("answer");

    openssl("ts -verify -queryfile query -in answer -CAfile " +
            test::quote(pki.folder() / "root.pem"));
    EXPECT_THAT(openssl("ts -reply -in answer -text"),
                HasSubstr("Serial number: 0xAB\nTime stamp: Jan  2 03:04:05 2026 GMT\n"
                          "Accuracy: 0x01 seconds, unspecified millis, 0x07 micros\n"
                          "Ordering: yes\n"));

    TSA reader;
    ASSERT_EQ(reader.decodeResponseFile("answer", &token), TSA_SUCCESS);
    const TSA copy(reader);
    // 99 is a marker: the 0 milliseconds set above are absent from the answer, so the getter must
    // leave the variable untouched.
    unsigned millis = 99;
    unsigned micros = 0;
    copy.getAccuracyMillis(&millis);
    copy.getAccuracyMicros(&micros);
    EXPECT_EQ(millis, 99U);
    EXPECT_EQ(micros, 7U);
    EXPECT_STREQ(copy.getTSTInfoPolicyId(), "\x2a\x03\x04");
    EXPECT_EQ(OUTPUT_OF(copy.getTSTInfoSerialNumber), "0x00ab");
    ByteArray issuer;
    EXPECT_EQ(OUTPUT_OF(copy.getSigningCertificate, &issuer), signer.certificate.getSerialNumber());
    EXPECT_EQ(issuer.text(), pki.text("ca_dn"));
}

TEST(TimeStampRequest, HasTheBytesWorkedOutByHand) {
    TSA tsa;
    // Set before the imprint and the extensions, the flag is gone when checked below, and the
    // expected bytes hold no BOOLEAN for it. ask() sets it after the imprint.
    tsa.setCertReq(true);
    tsa.setRequestMessageImprint(test::hexArray("aabb"), kAlgHas160, true);
    tsa.addExtession("1.2.3", "a", false);
    tsa.addExtession("1.2.4", "b", true);
    EXPECT_FALSE(tsa.isCertRequest());
    EXPECT_EQ(OUTPUT_OF(tsa.encodeRequest),
              test::hexArray("302c 020101 3010 300a 0608 2a831a8c9a440102 0402aabb"
                             "a015 300a 06022a04 0101ff 040162 3007 06022a03 040161"));
    EXPECT_FAILURE(InvalidParameterException, 1009, "(1004)",
                   tsa.setRequestMessageImprint(ByteArray("x"), kAlgSha256WithRsa, false));
}

TEST(TimeStampResponse, BadInputGetsItsCode) {
    TSA tsa;
    ByteArray token;
    // Both replies hold nothing but a status. A status of 9 is an ordinary result whose number
    // lands in the error text, whereas status 0 promises a token, so its absence throws.
    EXPECT_EQ(tsa.decodeResponse(test::hexArray("3005 3003 020109"), &token), TSA_STATUS_ERROR);
    EXPECT_STREQ(tsa.getErrorInfo(), "PKIFailureInfo=9, ");
    EXPECT_FAILURE(TSAException, 6504, "get_timeStampToken이 NULL입니다.",
                   tsa.decodeResponse(test::hexArray("3005 3003 020100"), &token));
    EXPECT_FAILURE(TSAException, 6509, "형식이 아닙니다.", tsa.decodeTimeStampToken("x"));
    EXPECT_FAILURE(TSAException, 6505, "TSTINFO", tsa.decodeTstInfo("x"));
    EXPECT_FAILURE(TSAException, 6502, "REQUEST", tsa.decodeRequest("x"));
    EXPECT_FAILURE(TSAException, 6506, "TSTINFO", tsa.encodeTstInfo(&token));
    EXPECT_FAILURE(TSAException, 6510, "원본 검증", (void)tsa.verifyToken("x", nullptr, "data"));
    EXPECT_FAILURE(PKIException, 6501, "request를", tsa.encodeRequest(&token));
}

TEST(TimeStampResponse, ATimeThatNoCalendarHasIsStillRead) {
    TSA tsa;
    // 180f announces 15 characters of time, which the appended string supplies. The fields add up
    // to 3 + 4 + 11 + 3 + 17 = 38 = 0x26, so a time of another length needs both lengths changed.
    const ByteArray info =
        test::hexArray("3026 020101 06022a03 3009 300406022a03 0401aa 020101 180f") +
        "20261301000000Z";
    ASSERT_TRUE(tsa.decodeTstInfo(info));
    EXPECT_EQ(OUTPUT_OF(tsa.getGenTime), "20261301000000Z");
    tsa.setResponseOrdering(false);
    EXPECT_FALSE(tsa.isOrdering());
}

}  // namespace
