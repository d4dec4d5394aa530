/*
 * Drives keystead::CPKCS11Util through loading a driver, opening a session, and copying, listing,
 * using and deleting certificate pairs on a soft token. Most tests start with open(), which loads
 * the driver and opens the session. They then check return codes, the error record with its code
 * and finer detail, and the labels left on the token. The driver, session and login live in the
 * service member from one call to the next, so the steps within a test depend on their order.
 */
#include "keystead/storage/pkcs11_util.h"
#include "tests/keystead/token/token_test.h"
#include "tests/support/practice_authority.h"

namespace test::tokens {
namespace {

using keystead::TokenCertInfo;

class Service : public testing::Test {
protected:
    // A null pin opens the session without logging in. A failed ASSERT_EQ leaves only this helper,
    // so the calling test still goes on.
    void open(const char* pin = kPin) {
        ASSERT_EQ(service.LoadDriver(SoftToken::driver()), 0);
        ASSERT_EQ(service.OpenSession(pin, 1), 0) << message();
    }
    int copy(const PracticeAuthority::Subscriber& holder) {
        return service.CertToPKCS11(holder.sign.certificate, holder.sign.key, holder.km.certificate,
                                    holder.km.key);
    }
    // room goes in as the number of places offered and comes back as the number filled, to which
    // the result is then cut.
    std::vector<TokenCertInfo> rows(int caMask, int room = 16) {
        std::vector<TokenCertInfo> found(room);
        EXPECT_EQ(service.ReadCertFromPKCS11(found.data(), caMask, &room), 0) << message();
        found.resize(room);
        return found;
    }
    const keystead::ErrorInfo& record() { return service.GetErrorInfo(); }
    std::string message() { return platform::toUtf8(record().message.text()); }

    // Declared before service, so that it is destroyed after it and the token outlasts the session
    // using it.
    SoftToken token;
    keystead::CPKCS11Util service;
};

TEST_F(Service, ClosedSessionNeedsTheDriverLoadedAgain) {
    EXPECT_EQ(service.LoadDriver("/no/such/driver.so"), 2510);
    // A failed load is told by the return value alone; the record stays at 0.
    EXPECT_EQ(record().code, 0);
    open(nullptr);
    EXPECT_EQ(service.Login("0000"), 8025);
    EXPECT_EQ(message(), "[CPKCS11Util::Login] PIN 번호가 틀렸습니다.");
    EXPECT_STREQ(record().codeText.data(), "8025");
    ASSERT_EQ(service.CloseSession(), 0);
    // Closing gives up the driver as well, so opening is refused until open() loads it again.
    EXPECT_EQ(service.OpenSession(kPin), 1002);
    EXPECT_EQ(service.Login(kPin), 8021);
    open();
}

TEST_F(Service, AnotherDriverTakesOverButTheSameOrAFailedOneChangesNothing) {
    open();
    EXPECT_EQ(service.LoadDriver(SoftToken::driver()), 0);
    EXPECT_EQ(service.LoadDriver("missing.so"), 2510);
    // Changing the PIN to itself needs a logged-in session and alters nothing, so success shows
    // that the two loads above left the session alone.
    EXPECT_EQ(service.ChangePIN(kPin, kPin), 0);

    ASSERT_EQ(service.LoadDriver(SoftToken::incompleteDriver()), 0);
    // The new driver has taken over and the old login is gone, hence 8024. Once a session is open,
    // the same call gets further and meets the function that this driver lacks.
    EXPECT_EQ(service.ChangePIN(kPin, kPin), 8024);
    ASSERT_EQ(service.OpenSession(kPin), 0) << message();
    EXPECT_EQ(service.ChangePIN(kPin, kPin), 2512);
}

TEST_F(Service, SessionOpensOnTheFirstSlotThatWorks) {
    token.addToken("second");
    // Fails the first C_OpenSession and no later one, so the session has to land on the next slot.
    // That slot can be opened because addToken() has put a token there.
    token.setRules("fail C_OpenSession 0 0xE1");
    open();
    uint32_t slots[keystead::kMaxTokenSlots];
    int count = 0;
    ASSERT_EQ(service.GetSlotList(slots, &count), 0);
    EXPECT_EQ(service.slotId(), slots[1]);
}

TEST_F(Service, CopiedPairsAreListedUsedAndDeleted) {
    const auto holder = PracticeAuthority().issuePairs();
    const Holder foreign = makeHolder("foreign", "-subj /C=KR/O=Other/CN=x -set_serial 0xABCD");
    open();
    ASSERT_EQ(copy(holder), 0) << message();
    ASSERT_EQ(service.WriteCertAndPriKey(foreign.certificate, foreign.key), 0);
    EXPECT_EQ(copy(holder), 9522);
    // The detail is the code that the underlying write gives for a pair already on the token.
    EXPECT_EQ(record().detail, 8020);

    // Three certificates are stored by now, but two places are offered.
    EXPECT_EQ(rows(255, 2).size(), 2U);
    EXPECT_THAT(rows(4), IsEmpty());
    // 0xABCD has its top bit set, so DER puts a zero byte before it, and the serial number reads
    // "00abcd".
    EXPECT_THAT(rows(255),
                testing::Contains(testing::Field(&TokenCertInfo::serialNumber, "00abcd")));
    auto own = rows(128);
    ASSERT_EQ(own.size(), 2U);
    // Puts the signing certificate, kind 1, at index 0 and the key management one, kind 2, at
    // index 1; the steps below rely on this.
    std::ranges::sort(own, {}, &TokenCertInfo::kind);
    EXPECT_EQ(own[0].certificate, ByteString(holder.sign.certificate));
    EXPECT_EQ(own[0].random.size(), 20U);
    EXPECT_THAT(own[0].notAfter, testing::MatchesRegex("20..-..-.. ..:..:.."));
    EXPECT_EQ(own[1].kind, 2);
    EXPECT_EQ(platform::toUtf8(own[1].subjectDn), holder.subject);

    ByteString signedData;
    ASSERT_EQ(service.SignData(own[0].keyId, platform::asBytes("data"), &signedData), 0);
    writeFile("signed", signedData.view());
    // -noverify skips the check of the certificate chain but not of the signature. The text comes
    // back, so the signed data carries its content.
    EXPECT_EQ(openssl("cms -verify -noverify -inform DER -in signed"), "data");

    ASSERT_EQ(service.LogOut(), 0);
    // Without a login the certificates are still listed and the call returns 0, but the random
    // stays empty and the record says 9521.
    EXPECT_THAT(rows(128), testing::Each(testing::Field(&TokenCertInfo::random, IsEmpty())));
    EXPECT_EQ(record().code, 9521);
    EXPECT_EQ(service.DeleteCertPKCS11(own[0].keyId, own[1].keyId), 8024);

    ASSERT_EQ(service.Login(kPin), 0);
    EXPECT_EQ(service.DeleteCertPKCS11({}, own[1].keyId), 9534);
    token.failWriteAfter(0);
    EXPECT_EQ(service.DeleteCertPKCS11(own[0].keyId, own[1].keyId), 9526);
    // Four removals get through, enough for one whole pair, so the failure comes with part of the
    // work done. The call then returns 8016 while the record says 9526, and a repeat finishes the
    // deletion.
    token.failWriteAfter(4);
    EXPECT_EQ(service.DeleteCertPKCS11(own[0].keyId, own[1].keyId), 8016);
    EXPECT_EQ(record().code, 9526);
    EXPECT_EQ(service.DeleteCertPKCS11(own[0].keyId, own[1].keyId), 0);
    EXPECT_EQ(token.labels(), labelsOf("SIGN", keyIdOf(foreign.certificate)));
}

TEST_F(Service, FullTokenKeepsTheSigningPair) {
    const auto holder = PracticeAuthority().issuePairs();
    open();
    // The signing pair takes four writes and the fifth starts the key management pair, so the
    // sixth fails. That one object is taken back, while the finished signing pair stays.
    token.failWriteAfter(5);
    EXPECT_EQ(copy(holder), 9535);
    EXPECT_EQ(record().detail, 8018);
    EXPECT_EQ(token.labels(), labelsOf("SIGN", keyIdOf(holder.sign.certificate), true));
}

TEST_F(Service, CorporateCertificateNeedsItsKeyManagementCertificate) {
    const std::string policies = "-addext certificatePolicies=";
    // Both certificates name the same two policies in opposite order, so the results below show
    // that the position of a policy counts and not just its presence. No driver is loaded: this
    // check works on the certificates alone.
    const Holder corporate = makeHolder("corporate", policies + "1.2.3,1.2.410.200005.1.1.5");
    const Holder personal = makeHolder("personal", policies + "1.2.410.200005.1.1.5,1.2.3");
    EXPECT_EQ(service.CheckCertToPKCS11(corporate.certificate, {}), 9547);
    EXPECT_EQ(service.CheckCertToPKCS11(corporate.certificate, personal.certificate), 0);
    EXPECT_EQ(service.CheckCertToPKCS11(personal.certificate, {}), 0);
    EXPECT_EQ(service.CheckCertToPKCS11(makeHolder("plain").certificate, {}), 9529);
    EXPECT_EQ(record().detail, 9521);
}

}  // namespace
}  // namespace test::tokens
