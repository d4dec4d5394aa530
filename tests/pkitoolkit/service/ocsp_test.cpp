/*
 * Tests the toolkit's OCSP object in both of its roles and the C functions built on it. As a
 * client it asks the practice responder; as a responder it builds answers that either a second
 * object or the openssl command checks. Decoding, verifying the signature and comparing the nonce
 * are separate calls, and the tests show that each can fail while the others succeed. The list of
 * CA certificates is shared by the whole process, so tests that fill or empty it affect every
 * later lookup and verification in the same test.
 */
#include "pkitoolkit/src/service/ocsp/ocsp.h"

#include <array>
#include <filesystem>

#include "pkitoolkit/src/service/ocsp/functions.h"
#include "pkitoolkit/src/x509/ca_list.h"
#include "tests/pkitoolkit/service/service_test.h"

namespace {

using test::openssl;
using testing::HasSubstr;

constexpr char kNonceOid[] = "1.3.6.1.5.5.7.48.1.2";
constexpr char kTime[] = "20260102030405Z";

// The identifier goes in first, and the next two calls refer to the answer by the same serial
// text. The reason matters only for a revoked status.
void addAnswer(OCSP& responder, const char* serial, int status, int reason = 0) {
    responder.setResponseCertID(test::kSha256, "name", "key", serial);
    responder.setResponseCertStatus(serial, status, kTime, reason);
    responder.setResponseThisUpdate(serial, kTime);
}

// Completes a response whose responder ID and answers are already set. The signer need not be
// entitled to answer, since encoding does not check that; several tests rely on it.
ByteArray signedResponse(OCSP& responder, const test::Holder& signer) {
    responder.setResponseStatus(0);
    responder.setproductAtTime(kTime);
    responder.setResponseSignature(signer.der, test::keyFileOf(signer.keyInfo), test::kPassword,
                                   test::kSha256WithRsa);
    return OUTPUT_OF(responder.encodeResponse);
}

// Looks in the test's working directory for the first file with this prefix. No match gives an
// empty string, which then fails the caller's comparison.
std::string requestLog() {
    for (const auto& file : std::filesystem::directory_iterator("log")) {
        if (file.path().filename().string().starts_with("RequestMsg")) {
            return test::readText(file);
        }
    }
    return {};
}

class Ocsp : public testing::Test {
protected:
    // Each call overwrites the shared response member. A null URL leaves the client to find the
    // responder in the holder's certificate.
    OCSP_RESPONSE_STATUS ask(OCSP& client, const char* url = nullptr) {
        return client.ocspRequest(holder.der, &response, url);
    }

    // Follows the present holder, so the text changes when a test issues a new one.
    const char* serial() const { return holder.certificate.getSerialNumber(); }

    test::PracticePki pki;
    test::Holder holder = pki.issue();
    ByteArray response;
    std::array<char, 256> error{};
};

// The certificate names its issuer's directory before the responder.
TEST_F(Ocsp, OpensslAnswersOurRequestAtTheCertificatesResponder) {
    OCSP before;
    ASSERT_EQ(ask(before), 0) << test::utf8(before.getErrorInfo());
    EXPECT_TRUE(before.verifyResponse());
    EXPECT_TRUE(before.nonceCheck());
    // The getter's numbers in these tests are 1 for good, 2 for revoked, 3 for unknown and -1 when
    // no answer matches.
    EXPECT_EQ(before.getCertStatus(serial()), 1);
    // The output may be null when only the yes or no is wanted.
    EXPECT_FALSE(before.getRevocationTime(serial(), nullptr));
    EXPECT_EQ(OUTPUT_OF(before.getServiceLocator, serial()).text(), pki.text("ocsp_url"));
    EXPECT_STREQ(before.getResponseType(), "1.3.6.1.5.5.7.48.1.1");

    pki.revoke(holder.der, "superseded");
    OCSP after;
    ASSERT_EQ(ask(after), 0);
    EXPECT_EQ(after.getCertStatus(serial()), 2);
    EXPECT_FALSE(after.isStatusGoodFromSerialNum(serial()));
    EXPECT_EQ(OUTPUT_OF(after.getRevocationReason, serial()), "superseded");
    EXPECT_EQ(OUTPUT_OF(after.getRevocationTime, serial()).length(), 15U);
}

TEST_F(Ocsp, ForgedAndReplayedAnswersFailTheirCheck) {
    // The two checks are independent. A bad signature leaves the nonce right, and a replayed
    // answer is properly signed but carries the wrong nonce, so a client has to make both checks.
    const struct {
        const char* fault;
        bool verifies;
        bool echoesNonce;
    } cases[] = {
        {"bad-signature", false, true}, {"impostor", false, true}, {"hidden-impostor", false, true},
        {"bare", false, true},          {"replay", true, false},   {"no-nonce", true, false},
    };
    for (const auto& [fault, verifies, echoesNonce] : cases) {
        OCSP client;
        pki.misbehave("ocsp", fault);
        ASSERT_EQ(ask(client), 0) << fault;
        EXPECT_EQ(client.verifyResponse(), verifies) << fault;
        EXPECT_EQ(client.nonceCheck(), echoesNonce) << fault;
    }
    // The last fault left an answer without a nonce in the shared member. This client has sent no
    // request, so it has no nonce to miss and the check passes.
    OCSP withoutNonce;
    withoutNonce.decodeResponse(response);
    EXPECT_TRUE(withoutNonce.nonceCheck());
}

TEST_F(Ocsp, OnlyAResponderOrAListedCaMayAnswer) {
    // The answer is the same for every signer and names that signer as its responder, so only the
    // signer's certificate decides the outcome.
    const auto accepts = [](const test::Holder& signer) {
        OCSP responder;
        responder.setResponderIDFromCert(signer.der, true);
        addAnswer(responder, "0x01", kCertStatusGood);
        OCSP client;
        client.decodeResponse(signedResponse(responder, signer));
        return client.verifyResponse();
    };
    const test::Holder ca = pki.issue({{"usage", "ca"}, {"subject", "cn=Second,o=Quillmark,c=KR"}});
    EXPECT_TRUE(accepts(pki.issue({{"usage", "ocsp"}})));
    EXPECT_FALSE(accepts(holder));
    EXPECT_FALSE(accepts(pki.issue({{"usage", "tsa"}})));
    // Bearing the CA's name is not enough when the key is another one.
    EXPECT_FALSE(accepts(pki.issue({{"subject", pki.text("ca_dn")}})));
    EXPECT_FALSE(accepts(ca));
    // The very certificate refused a line earlier is accepted once it is in the list; nothing else
    // has changed.
    CAList::load(test::bundleOf({pki.root(), pki.ca(), ca.der}));
    EXPECT_TRUE(accepts(ca));
}

TEST_F(Ocsp, AnAnswerWithoutStatusLeavesNothingOfTheEarlierOne) {
    OCSP client;
    ASSERT_EQ(ask(client), 0);
    // Copied because the next ask() overwrites the member, and the good answer is needed again
    // below.
    const ByteArray good = response;
    pki.misbehave("ocsp", "try-later");
    EXPECT_EQ(ask(client), 3);
    EXPECT_EQ(client.getCertStatus(serial()), -1);
    EXPECT_FALSE(client.verifyResponse());

    // Brings the good state back, so that the -1 after the malformed answer shows that this
    // failure clears it too.
    client.decodeResponse(good);
    EXPECT_FAILURE(PKIException, 6007, "basicResponse 분석 실패",
                   client.decodeResponse(test::hexArray("300e 0a0100 a009 3007 06022a03 040100")));
    EXPECT_EQ(client.getCertStatus(serial()), -1);
}

TEST_F(Ocsp, AFailedExchangeGivesItsResultAndText) {
    // Joins result and text into one string, so a single comparison checks both. A null fault sets
    // none, and a null URL uses the one in the certificate.
    const auto outcome = [&](const char* fault, const char* url = nullptr) {
        if (fault != nullptr) {
            pki.misbehave("ocsp", fault);
        }
        OCSP client;
        const int result = ask(client, url);
        return std::to_string(result) + " " + test::utf8(client.getErrorInfo());
    };
    EXPECT_EQ(outcome("garbage"), "-3 OCSP 검증 실패: response데이터를 분석하는데 실패하였습니다.");
    EXPECT_EQ(outcome(nullptr, (pki.text("http_url") + "/none").c_str()),
              "-2 HTTP Return Code(404)");
    // The number in brackets is not always an HTTP status: 404 came from the server, while 18 and
    // 28 report a transfer that was cut short or timed out.
    EXPECT_THAT(outcome("cut"), HasSubstr("-2 HTTP Return Code(18)"));
    EXPECT_THAT(outcome("huge"), HasSubstr("-2 HTTP Return Code(18)"));
    // Shortened only for the stalled responder, which would otherwise hold the test for the full
    // waiting time.
    test::shortenTimeout();
    EXPECT_THAT(outcome("stall"), HasSubstr("-2 HTTP Return Code(28)"));

    // Without the CA list the issuer cannot be found, and the request needs the issuer's name and
    // key; the message ends with the name that was looked for.
    CAList::_Finalize();
    EXPECT_EQ(outcome(nullptr),
              "-3 OCSP 검증 실패: issuer 인증서를 찾을 수 없습니다." + pki.text("ca_dn"));
    // JSON null leaves both addresses out of the new certificate, so the client has nowhere to
    // send its request.
    holder = pki.issue({{"ocsp_url", Json::Value()}, {"issuer_url", Json::Value()}});
    EXPECT_THAT(outcome(nullptr), HasSubstr("-3 OCSP 검증 실패: 인증서안에 AuthorityInfoAccess"));
}

TEST_F(Ocsp, OpensslVerifiesOurAnswerToItsSignedRequest) {
    test::writePem("holder.pem", holder.der);
    test::writeFile("holder.key", holder.keyInfo.view());
    test::writeTrustedCas(pki);
    const std::string about =
        " -issuer " + test::quote(pki.folder() / "ca.pem") + " -cert holder.pem ";
    // The request is signed with the holder's key, so reading it also tests verification and the
    // requester's name.
    openssl("ocsp" + about + "-signer holder.pem -signkey holder.key -reqout request");

    OCSP responder;
    ASSERT_TRUE(responder.decodeRequestFile("request"));
    EXPECT_TRUE(responder.verifyRequest());
    EXPECT_EQ(OUTPUT_OF(responder.getRequesterName), holder.certificate.getSubjectDN());
    ASSERT_EQ(responder.getRequestCount(), 1);
    ByteArray hash;
    ByteArray name;
    ByteArray key;
    // The first three outputs are filled by the call and the serial comes back as the value. All
    // four are copied unchanged into the answer, because openssl matches answers by the complete
    // identifier.
    const ByteArray number = OUTPUT_OF(responder.getRequestFromList, 0, &hash, &name, &key);

    const test::Holder signer = pki.issue({{"usage", "ocsp"}, {"subject", "cn=OCSP,c=KR"}});
    responder.setResponderIDFromCert(signer.der, true);
    responder.setResponseCertID(hash, name, key, number);
    responder.setResponseCertStatus(number, kCertStatusRevoked, kTime, 1);
    responder.setResponsethisUpdate(number, kTime);
    responder.setResponsenextUpdate(number, "20990102030405Z");
    // The nonce must be echoed exactly, since the first openssl run below compares the answer with
    // the request.
    responder.setResponseExtension(kNonceOid, OUTPUT_OF(responder.getRequestNonce));
    test::writeFile("answer", signedResponse(responder, signer).view());

    // This run uses the original request and so covers signature and nonce. The next one builds a
    // request of its own from the certificates, whose nonce the answer cannot hold, hence
    // -no_nonce.
    const auto checked = test::tryOpenssl("ocsp -reqin request -respin answer -CAfile cas.pem");
    EXPECT_EQ(checked.errors, "Response verify OK\n");
    EXPECT_EQ(openssl("ocsp -respin answer -CAfile cas.pem -no_nonce" + about),
              "holder.pem: revoked\n\tThis Update: Jan  2 03:04:05 2026 GMT\n"
              "\tNext Update: Jan  2 03:04:05 2099 GMT\n\tReason: keyCompromise\n"
              "\tRevocation Time: Jan  2 03:04:05 2026 GMT\n");
}

TEST_F(Ocsp, TheResponderTakesOurSignedRequestAndADamagedOneFails) {
    OCSP client;
    client.addCertificate(holder.der);
    client.setRequestNonce();
    client.setRequestSignature(holder.der, test::keyFileOf(holder.keyInfo), test::kPassword);
    client.encodeRequestFile("request");
    const ByteArray request = test::fileArray("request");
    // Posts the finished file as it is, so the responder judges exactly the bytes that are
    // examined below.
    OCSP poster;
    EXPECT_TRUE(poster.request(HttpContentType::kOcspRequest, HttpContentType::kBinary,
                               pki.text("ocsp_url").c_str(), &request, &response));
    // An existing file is never replaced: the second write to the same name throws.
    EXPECT_FAILURE(PKIException, 1004, "overwrite", client.encodeRequestFile("request"));

    ByteArray damaged = request;
    // Flipping one bit of the nonce keeps every DER length intact. The request still parses, and
    // only its signature fails.
    const size_t nonceAt = request.text().find(OUTPUT_OF(client.getRequestNonce).text());
    damaged.data()[nonceAt] ^= 1;
    EXPECT_EQ(readOCSPRequest(request.charData(), request.length(), nullptr, 0), 0);
    EXPECT_EQ(readOCSPRequest(damaged.charData(), damaged.length(), nullptr, 0), -3009);
    EXPECT_THAT(requestLog(),
                testing::ContainsRegex("^\\[..:..:..\\] request count = 1\r\n\r\n.*"
                                       "hashalgorithm = 2.16.840.1.101.3.4.2.1\r.*"
                                       "requesterName = cn=Kim.*verify success\r.*verify fail\r"));
}

TEST_F(Ocsp, ReadersFindAnswersBySerialText) {
    OCSP responder;
    responder.setResponderIDbyName("cn=OCSP,c=KR");
    addAnswer(responder, "0x0a", kCertStatusUnknown);
    // The three reasons are the standard codes 8, 9 and 10, which the getter returns as names.
    // "0x00ff" keeps its leading zero in the text by which it is found.
    const std::pair<const char*, int> revoked[] = {{"0x08", 8}, {"0x09", 9}, {"0x00ff", 10}};
    for (const auto& [number, reason] : revoked) {
        addAnswer(responder, number, kCertStatusRevoked, reason);
    }
    responder.setSingleResponseExtension("0x08", "1.3.6.1.5.5.7.48.1.3", "list");
    // 18 is the tag of a GeneralizedTime and 0f the length 15 of the time text. The getter returns
    // the text without these two bytes.
    responder.setResponseExtension("1.3.6.1.5.5.7.48.1.6", test::hexArray("180f") + kTime);
    OCSP client;
    // The holder is no responder, but this test only reads fields and never verifies.
    client.decodeResponse(signedResponse(responder, holder));

    EXPECT_EQ(OUTPUT_OF(client.getRevocationReason, "0x08"), "removeFromCRL");
    EXPECT_EQ(OUTPUT_OF(client.getRevocationReason, "0x09"), "privilegeWithdrawn");
    // A null serial means the answer at index 0. Here that is "0x00ff", the one added last, as the
    // identifier read at index 0 below confirms.
    EXPECT_EQ(OUTPUT_OF(client.getRevocationReason, nullptr), "aACompromise");
    EXPECT_FALSE(client.getRevocationReason("0x0a", nullptr));
    EXPECT_EQ(client.getCertStatus("0x0a"), 3);
    // Serials are compared as text, so another letter case finds nothing.
    EXPECT_EQ(client.getCertStatus("0x0A"), -1);
    EXPECT_EQ(OUTPUT_OF(client.getResponseCertID, 0, nullptr, nullptr, nullptr),
              test::hexArray("00ff"));
    EXPECT_EQ(OUTPUT_OF(client.getCrlEntryExtension, "0x08"), "list");
    EXPECT_EQ(OUTPUT_OF(client.getArchiveCutoffValue), kTime);
    EXPECT_FALSE(client.getNextUpdateTimeVal("0x08", nullptr));
}

TEST_F(Ocsp, ReadOcspResponsePrintsAVerifiedAnswerWithItsWholeKeyHash) {
    OCSP responder;
    responder.setResponderIDbyKey("key 14");  // Its SHA-1 holds a zero byte.
    addAnswer(responder, "0x0b", kCertStatusRevoked, 1);
    const ByteArray der = signedResponse(responder, pki.issue({{"usage", "ocsp"}}));

    // Covers both calls, so the expected text ends with the single line that the second, failing
    // call prints.
    testing::internal::CaptureStdout();
    EXPECT_EQ(readOCSPResponse(der.charData(), der.length(), nullptr, 0), 6015);
    // Without the CA list the same bytes no longer verify, and the function stops before it prints
    // any field.
    CAList::_Finalize();
    EXPECT_EQ(readOCSPResponse(der.charData(), der.length(), nullptr, 0), 3009);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "서명검증 = 성공\r\nresponse status = 0\r\ngenTime = 20260102030405Z\r\n"
              "thisUpdate = 20260102030405Z\r\nnextUpdate = \r\n인증서 상태 양호하지 않음\r\n"
              "인증서 상태 2\r\nrevocationTime = 20260102030405Z\r\n"
              "revocationReason = keyCompromise\r\nresponderIDbyName = \r\n"
              "responderIDbyKey = 9FBB278F9BCF130D22001053555496306A02918B\r\n"
              "hashalgorithm = 2.16.840.1.101.3.4.2.1\r\nissuerName = 6E616D65\r\n"
              "issuerKey = 6B6579\r\ncertSerial = 0B\r\n서명검증 = 실패\r\n");

    // The buffer size given is 8, so the text is cut to seven characters and a closing zero.
    EXPECT_EQ(readOCSPResponse("x", 1, error.data(), 8), 0);
    EXPECT_STREQ(error.data(), "readOCS");
}

TEST_F(Ocsp, MakeOcspRequestReportsWhetherARequestCanBeSigned) {
    test::writeFile("cas", test::bundleOf({pki.root(), pki.ca()}).view());
    test::writeFile("holder", holder.der.view());
    test::writeFile("key", test::keyFileOf(holder.keyInfo).view());
    // The list is emptied so that the function has to load the CAs from its file argument; the log
    // line checked at the end shows that it did.
    CAList::_Finalize();
    const auto make = [&](const char* password) {
        // The holder's file is passed twice: the request asks about this certificate and is signed
        // by it too.
        return makeOCSPRequest("cas", "holder", "holder", "key", password, nullptr, nullptr,
                               error.data(), error.size());
    };
    // Either code is accepted, so the test fixes only that a wrong password fails and how the text
    // begins.
    EXPECT_THAT(make("wrong"), testing::AnyOf(-2003, -2009));
    EXPECT_THAT(test::utf8(error.data()), testing::StartsWith("makeOCSPRequest 실패:"));
    EXPECT_EQ(make(test::kPassword), 0);
    EXPECT_THAT(requestLog(), HasSubstr("] After CAList::load in makeRequest\r\n"));
}

// One object goes through all the failures, so none of them may leave it in a state that changes
// the next code.
TEST(OcspMessages, EmptyAndMalformedOnesGetTheirCodes) {
    OCSP ocsp;
    EXPECT_FAILURE(OCSPException, 6001, "TBSRequest가 없습니다.", ocsp.encodeRequest(nullptr));
    EXPECT_FAILURE(PKIException, 6002, "request메세지를", ocsp.decodeRequest("x"));
    EXPECT_FAILURE(OCSPException, 6004, "response데이터를", ocsp.decodeResponse("x"));
    EXPECT_FAILURE(PKIException, 6012, "basicResponse 생성 실패", ocsp.encodeResponse(nullptr));
    EXPECT_FALSE(ocsp.verifyRequest());
}

}  // namespace
