/*
 * Tests how a certificate's status is learnt from an OCSP responder, against a practice authority
 * that belongs to the test. A test tells the authority which certificates are revoked or how its
 * responder is to misbehave, and then asks through check, which makes the status query directly,
 * or through verify, which validates the certificate as a whole. The two paths can give different
 * codes for the same answer, so some tests take both. A fault is set anew before each call that is
 * to meet it.
 */
#include "keystead/cltk/api_call.h"
#include "keystead/cltk/validation/ocsp_client.h"
#include "tests/keystead/online/online.h"

namespace test::online {
namespace {

class Ocsp : public Online {
protected:
    // The 0 and the two null pointers leave the request unsigned;
    // TheConfiguredRequesterSignsTheRequest passes 1 with a certificate and a key instead.
    int check(ByteView certificate, const std::string& url = "") {
        return CLTK_OCSP_CheckCertStatus(ctx, url.c_str(), Input(certificate), 0, nullptr, nullptr);
    }

    Bytes good = issue();
};

TEST_F(Ocsp, TellsGoodHeldRevokedAndUnknownApart) {
    trust(authority.root());
    EXPECT_EQ(check(good), 0) << errorText();
    // The root's responder is asked about a certificate that the CA below it issued, hence 1526
    // for unknown.
    EXPECT_EQ(check(good, authority.text("http_url") + "/ocsp/root"), 1526);
    authority.revoke(good, "certificateHold");
    EXPECT_EQ(check(good), 1524);
    EXPECT_EQ(errorText(), "[CLTK_OCSP_CheckCertStatus] 효력정지된 인증서입니다.");
    // This replaces the hold by a final revocation; as no reason is given, the answer reports
    // keyCompromise.
    authority.revoke(good);
    EXPECT_EQ(verify(good), 1525);
    EXPECT_EQ(errorText(), "폐지된 인증서입니다. (폐지 사유 : keyCompromise)");

    // The certificate good is still revoked, which by itself gives 1525. So the 1524 can come only
    // from the hold on the responder's own certificate, which is looked at before its answer
    // counts.
    authority.revoke(bytesOf(authority.call("responder_certificate")), "certificateHold");
    EXPECT_EQ(verify(good), 1524);
    EXPECT_THAT(errorText(), HasSubstr("OCSP 인증서의 폐지 여부 확인 - 효력정지된"));
}

TEST_F(Ocsp, NoForgedOrBrokenAnswerCounts) {
    // The code tells how far the answer got: 1529 where it could not be received, 1534 where it
    // came but is not accepted, 1535 where the responder declines, and 1536 where the nonce is
    // missing or an old answer comes back.
    const std::pair<const char*, int> cases[] = {
        {"try-later", 1535},     {"replay", 1536},
        {"no-nonce", 1536},      {"bad-signature", 1534},
        {"bare-impostor", 1534}, {"hidden-impostor", 1534},
        {"garbage", 1534},       {"other-certificate", 1534},
        {"cut", 1529},           {"huge", 1529},
        {"close", 1529},         {"stale", 1534},
    };
    trust(authority.root());
    for (const auto& [fault, code] : cases) {
        SCOPED_TRACE(fault);
        authority.misbehave("ocsp", fault);
        EXPECT_EQ(check(good), code) << errorText();
        authority.misbehave("ocsp", fault);
        EXPECT_EQ(verify(good, CLTK_CHECK_OCSP), code) << errorText();
    }
    // Without the certificate's issuer only the impostor's untrusted path gives it away; with it,
    // the lack of the issuer's signature on its certificate does, before that path is built.
    authority.misbehave("ocsp", "impostor");
    EXPECT_EQ(check(good), 1511) << errorText();
    authority.misbehave("ocsp", "impostor");
    EXPECT_EQ(verify(good, CLTK_CHECK_OCSP), 1534) << errorText();
    authority.misbehave("ocsp", "stall");
    EXPECT_EQ(impatiently([&] { return check(good); }), 1017);
}

// A responder may give a nextUpdate equal to thisUpdate, so a clock a little ahead of its own still
// believes the answer; one a day stale is refused above.
TEST_F(Ocsp, AStatusAMinutePastItsNextUpdateIsBelieved) {
    trust(authority.root());
    authority.misbehave("ocsp", "lapsed");
    EXPECT_EQ(check(good), 0) << errorText();
    authority.misbehave("ocsp", "lapsed");
    EXPECT_EQ(verify(good, CLTK_CHECK_OCSP), 0) << errorText();
}

TEST_F(Ocsp, TheIssuersOwnAnswerCountsWhereTheIssuerIsKnown) {
    authority.misbehave("ocsp", "bare");
    // The issuer's own answer is refused here, as no root is trusted yet and the issuer is not
    // known. The same form is believed below, where verify has a path to the trusted root.
    EXPECT_EQ(check(good), 1534);
    trust(authority.root());
    for (const char* form : {"bare", "as-ca"}) {
        authority.misbehave("ocsp", form);
        EXPECT_EQ(verify(good, CLTK_CHECK_OCSP), 0) << form << errorText();
    }
}

// RFC 6960, 4.2.2.2: a responder's certificate that chains to a trusted root and is for OCSP
// signing answers only for the CA that issued it. The root's responder is not the CA's, so its
// answer, good or revoked, counts for nothing and the CRL decides where the mode allows.
TEST_F(Ocsp, AResponderOfAnotherCaIsNotBelieved) {
    trust(authority.root());
    authority.misbehave("ocsp", "other-ca");
    EXPECT_EQ(verify(good, CLTK_CHECK_OCSP), 1534) << errorText();
    EXPECT_THAT(errorText(), HasSubstr("잘못된 OCSP 응답 메시지 입니다."));
    authority.misbehave("ocsp", "other-ca");
    EXPECT_EQ(verify(good, CLTK_CHECK_OCSP | CLTK_CHECK_CRL), 0) << errorText();

    // The 0 above could also come from a check that was skipped. With the certificate revoked,
    // 1525 shows that the CRL was really read.
    authority.revoke(good);
    authority.misbehave("ocsp", "other-ca");
    EXPECT_EQ(verify(good, CLTK_CHECK_OCSP | CLTK_CHECK_CRL), 1525) << errorText();
    EXPECT_THAT(errorText(), HasSubstr("인증서의 폐지 여부 확인 - "));
}

TEST_F(Ocsp, TheListDecidesWhenTheResponderCannot) {
    trust(authority.root());
    const Bytes unreachable = issue({{"ocsp_url", "http://127.0.0.1:1"}});
    const Bytes withoutResponder = issue({{"ocsp_url", Json::Value()}});
    // In mode 4 the responder's failure is the result: 1527 where nothing listens at its address,
    // 1539 where the certificate names no responder. Modes 7 and 6 let the list decide, and it
    // knows of no revocation.
    EXPECT_EQ(verify(unreachable, 4), 1527);
    EXPECT_EQ(verify(unreachable, 7), 0);
    EXPECT_EQ(verify(withoutResponder, 4), 1539);
    EXPECT_EQ(verify(withoutResponder, 6), 0);
    EXPECT_EQ(verify(issue({{"ocsp_url", "http://127.0.0.1:1"}, {"crl_urls", jsonList({})}})), 0);

    authority.revoke(good);
    // The responder now speaks of another certificate, so its answer is dropped and the 1525 comes
    // from the list.
    authority.misbehave("ocsp", "other-certificate");
    EXPECT_EQ(verify(good), 1525);
}

TEST_F(Ocsp, BadLocationsAndCertificatesSendNothing) {
    // A line break would end the request line and start a header of its own, so such a location is
    // refused as a whole.
    EXPECT_EQ(check(good, authority.text("ocsp_url") + "\r\nX-Added: 1"), 1533);
    const Holder bare = makeHolder("bare", "-addext authorityKeyIdentifier=none");
    EXPECT_EQ(check(bare.certificate), 1502);
    EXPECT_EQ(check(bare.certificate, authority.text("ocsp_url")), 1533);
    EXPECT_EQ(stepsServed(), "");
}

TEST_F(Ocsp, TheConfiguredRequesterSignsTheRequest) {
    const auto pair = authority.issue();
    writeFile("requester.der", pair.certificate);
    writeFile("plain.key", pair.key);
    openssl(
        "pkcs8 -topk8 -inform DER -in plain.key -v2 des3 -v2prf hmacWithSHA1 "
        "-passout pass:secret -outform DER -out requester.key");
    // The requester is found by the DN of the certificate's issuer. This section names the CA that
    // issued good, so the CA's own certificate, issued by the root, finds no entry and gives 2504.
    writeFile("VUZEvaroziV30.conf",
              "[VALIDATOIN_OPTION]\nCA_INFO_COUNT=1\n[CA_INFO1]\nCA_DN=" + authority.text("ca_dn") +
                  "\nOCSP_REQ_CERT=requester.der\nOCSP_REQ_PRIKEY=requester.key\n");
    keystead::cltk::OcspRequester requester;
    const auto loadFor = [&](ByteView certificate, const char* password) {
        return keystead::cltk::apiCall(ctx, "load", [&] {
            requester = keystead::cltk::loadOcspRequester(*ctx, certificate, password);
        });
    };
    EXPECT_EQ(loadFor(authority.ca(), "secret"), 2504);
    EXPECT_EQ(loadFor(good, "wrong"), 2004);
    ASSERT_EQ(loadFor(good, "secret"), 0) << errorText();

    EXPECT_EQ(CLTK_OCSP_CheckCertStatus(ctx, nullptr, Input(good), 1, Input(requester.certificate),
                                        Input(requester.key)),
              0);
    writeFile("request", bytesOf(authority.call("take_requests")[0]["body"]));
    const std::string folder = authority.folder();
    // Both CA certificates go into one file so that openssl can build the requester's path up to
    // the root. "Basic OCSP Response" is how it prints the type of answer that the request
    // accepts.
    const auto result = tryShell("cat " + folder + "/root.pem " + folder +
                                 "/ca.pem > cas.pem && openssl ocsp -reqin request -CAfile cas.pem "
                                 "-req_text 2>&1");
    EXPECT_THAT(result.output, HasSubstr("Requestor Name: DirName:C = KR, O = Quillmark"));
    EXPECT_THAT(result.output, HasSubstr("Basic OCSP Response"));
}

}  // namespace
}  // namespace test::online
