/*
 * Takes key pairs through the storage's token path on a software PKCS#11 token: the wrapper writes
 * and deletes them, the list and the session read them back, and the token's labels show what is
 * really stored. The fixture's write() and load() share one driver path and one subject, so
 * successive calls concern the same holder. Faults come from memory rules and from writes that are
 * set to fail after a count.
 */
#include "keystead/cltk/pkcs11.h"
#include "tests/keystead/storage/storage_test.h"
#include "tests/support/soft_token.h"

namespace test::storage {
namespace {

constexpr const char* kPin = SoftToken::kPin;

class Token : public Storage {
protected:
    int write(const Subscriber& subscriber, const char* pin = kPin) {
        hold(subscriber);
        return wrapper.WriteTokenCert(pin, driver, subject);
    }

    int load(int caMask = kAllCas) {
        return list.LoadCertList(kMediaToken, caMask, driver, "", rows);
    }

    // The SHA-1 digest of the RSAPublicKey.
    static ByteString keyIdOf(const std::string& name) {
        openssl("rsa -in " + name + ".pem -RSAPublicKey_out -outform der -out public.der");
        return openssl("sha1 -binary public.der");
    }

    // Judges the stored key through the flat toolkit calls instead of the storage classes. The
    // result is kept until the driver is unloaded, so that a later call can load it again whatever
    // the signing gave.
    bool canSign(const std::string& name) {
        EXPECT_EQ(CLTK_MEDIA_Load(ctx, driver.c_str(), 0), 0);
        EXPECT_EQ(CLTK_PKCS11_OpenSession(ctx, kPin), 0);
        const int result = CLTK_PKCS11_Sign(ctx, Input(keyIdOf(name)), text("data"), &out);
        // With the session still open.
        EXPECT_EQ(CLTK_MEDIA_Unload(ctx), 0);
        EXPECT_EQ(CLTK_PKCS11_Login(ctx, kPin), 8021);
        return result == 0;
    }

    SoftToken token;
    const std::string driver = SoftToken::driver();
    const std::string subject = platform::fromUtf8(kSubject);
    const Subscriber kim{"kim"};
};

TEST_F(Token, PairsAreWrittenListedAndDeleted) {
    EXPECT_EQ(load(), 0);
    EXPECT_EQ(user.messages.at(0).text, "보안토큰에 저장된 인증서가 없습니다.");
    ASSERT_EQ(write(kim), 0);
    const ByteString signingId = keyIdOf("kim-sign");
    const ByteString kmId = keyIdOf("kim-km");
    EXPECT_THAT(token.labels(), testing::Contains(HasSubstr(platform::toHex(signingId))));
    EXPECT_THAT(token.labels(), testing::Contains(HasSubstr(platform::toHex(kmId))));

    // The token holds a certificate now but the mask lets none through, which is a failure,
    // whereas the empty token above gave 0 and a message.
    EXPECT_EQ(load(kOwnCa), 9541);
    ASSERT_EQ(load(), 0);
    ASSERT_THAT(rows, SizeIs(1));
    EXPECT_EQ(rows[0].medium, "PKCS#11");
    EXPECT_EQ(list.signingTokenCerts().at(0).keyId, signingId);
    EXPECT_EQ(list.signingTokenCerts().at(0).subjectDn, subject);
    EXPECT_EQ(list.kmTokenCerts().at(0).certificate, kim.km.certificate);

    std::vector<TokenCertInfo> records;
    EXPECT_EQ(session.ReadTokenCerts(driver, "wrong pin", kAllCas, records), 9536);
    EXPECT_EQ(session.GetErrorInfo().code, 9533);
    ASSERT_EQ(session.ReadTokenCerts(driver, kPin, kAllCas, records), 0);
    EXPECT_THAT(records, testing::Contains(testing::Field(&TokenCertInfo::random, kRandom)));

    EXPECT_EQ(wrapper.DeleteTokenCert(kPin, driver, {}, kmId, subject), 9534);
    EXPECT_EQ(wrapper.DeleteTokenCert("wrong pin", driver, signingId, kmId, subject), 9533);
    // The fault strikes once: the same deletion succeeds right after it, so a half-failed one can
    // be repeated.
    token.failWriteAfter(0);
    EXPECT_EQ(wrapper.DeleteTokenCert(kPin, driver, signingId, kmId, subject), 8016);
    EXPECT_EQ(wrapper.GetErrorInfo().code, 9526);
    EXPECT_EQ(wrapper.DeleteTokenCert(kPin, driver, signingId, kmId, subject), 0);
    EXPECT_THAT(token.labels(), IsEmpty());
}

TEST_F(Token, RefusalsHaveTheirOwnCodes) {
    EXPECT_EQ(write(kim, "wrong pin"), 9533);
    EXPECT_EQ(wrapper.WriteTokenCert(kPin, "/absent.so", subject), 9532);
    EXPECT_EQ(list.LoadCertList(kMediaToken, kAllCas, "/absent.so", "", rows), 9543);
    // Each rule misses one of two limits by one: 3999 where 4000 is enough, then 1999 where 2000
    // is.
    for (const char* memory : {"memory 3999 9000", "memory 9000 1999"}) {
        token.setRules(memory);
        EXPECT_EQ(write(kim), 9535);
        EXPECT_EQ(user.messages.back().text,
                  "보안토큰 내 메모리가 부족합니다.\n\n불필요한 인증서는 삭제하여 주시기 바랍니다");
    }
    EXPECT_THAT(token.labels(), IsEmpty());
    token.setRules("memory 4000 2000");
    EXPECT_EQ(write(kim), 0);
}

TEST_F(Token, SessionOpensOnTheTokenThatHoldsTheSubject) {
    token.addToken("second");
    ASSERT_EQ(write(kim), 0);  // Onto the last token, since neither has the subject.
    ASSERT_EQ(load(), 0);
    EXPECT_THAT(rows, SizeIs(1));
    // The capitals show that the subject is matched without regard to case. With an empty
    // key-management id only the signing pair goes, so one key-management certificate remains
    // below.
    EXPECT_EQ(
        wrapper.DeleteTokenCert(kPin, driver, keyIdOf("kim-sign"), {}, platform::toUpper(subject)),
        0);
    EXPECT_EQ(load(), 9541);
    EXPECT_THAT(list.kmTokenCerts(), SizeIs(1));
}

TEST_F(Token, NoFailingWriteOfASuccessorHarmsTheOldPair) {
    ASSERT_EQ(write(kim), 0);
    const auto before = token.labels();
    const Subscriber next("next");
    int step = 0;
    for (; step < 30; ++step) {
        SCOPED_TRACE(step);
        token.failWriteAfter(step);
        const int result = write(next);
        // A fault still pending means that the write needed no more than `step` token writes, so
        // each point of failure has been tried. The successor then stays stored for the last
        // check.
        if (token.hasPendingFailure()) {
            EXPECT_EQ(result, 0);
            break;
        }
        EXPECT_EQ(result, 9535);
        EXPECT_TRUE(canSign("kim-sign"));
        // A signing pair that was stored whole may stay; nothing else does.
        ASSERT_EQ(wrapper.DeleteTokenCert(kPin, driver, keyIdOf("next-sign"), {}, subject), 0);
        EXPECT_EQ(token.labels(), before);
    }
    // At least the rounds 0 to 4 must have failed, or the loop proved too little.
    EXPECT_GT(step, 4);
    EXPECT_TRUE(canSign("next-sign"));
}

}  // namespace
}  // namespace test::storage
