/*
 * Exercises the calls that pick apart a secure token path and those that run a PKCS#11 session:
 * connect, log in, save, remove, disconnect. A path is one string of parts joined by bars, the
 * driver first and then a prefixed Base64 identifier. The path test needs no token, while the
 * fixture's tests drive a practice token through one CryptokiUtil, which carries the session and
 * login state from call to call. The practice token can be told to fail a call or to run short of
 * memory, and its labels, read apart from the toolkit, show what was really stored.
 */
#include "pkitoolkit/src/pkcs/pkcs11/secure_token_util.h"

#include <gmock/gmock.h>

#include <string>

#include "tests/pkitoolkit/expect_failure.h"
#include "tests/pkitoolkit/tokens/pairs.h"
#include "tests/support/command.h"
#include "tests/support/files.h"
#include "tests/support/soft_token.h"
#include "tests/support/temp_home.h"

namespace {

using testing::ElementsAre;

// The Base64 that openssl gives the bytes of `hexDigits`.
std::string base64Of(const std::string& hexDigits) {
    // The digits become raw bytes in a file first, because openssl encodes the bytes it reads and
    // not their hex text.
    test::writeFile("id.bin", test::hex(hexDigits));
    std::string text = test::openssl("base64 -A -in id.bin");
    std::erase(text, '\n');
    return text;
}

TEST(SecureTokenPaths, DriverAndIdentifier) {
    const std::string id = "00112233445566778899aabbccddeeff00112233";
    const QString path = QString::fromStdString("DRIVER:/opt/drv/libdrv.so|SIGN:" + base64Of(id));
    EXPECT_EQ(SecureTokenUtil::getDriverPathFromSecureTokenCertPath(path), "/opt/drv/libdrv.so");
    ByteArray driver;
    SecureTokenUtil::getDriverPathFromSecureTokenCertPath(path, &driver);
    EXPECT_EQ(driver, ByteArray("/opt/drv/libdrv.so"));
    EXPECT_EQ(SecureTokenUtil::getEachCertPathFromSecureTokenCertPath(path, kSigningCert),
              test::hexArray(id));
    // The prefix is not checked against the type.
    EXPECT_NE(SecureTokenUtil::getEachCertPathFromSecureTokenCertPath(path, kKeyManagementCert),
              test::hexArray(id));
    // The doubled bar makes an empty part between driver and identifier, which must be skipped and
    // not taken for the identifier.
    const QString doubled = QString::fromStdString("DRIVER:x||KM:" + base64Of("0102"));
    EXPECT_EQ(SecureTokenUtil::getEachCertPathFromSecureTokenCertPath(doubled, kKeyManagementCert),
              test::hexArray("0102"));
    // An empty path gives an empty identifier, whereas a path with a driver but no identifier part
    // raises 1009.
    EXPECT_TRUE(
        SecureTokenUtil::getEachCertPathFromSecureTokenCertPath({}, kSigningCert).isEmpty());
    EXPECT_FAILURE(
        InvalidParameterException, 1009, "인증서 정보가 없습니다.",
        SecureTokenUtil::getEachCertPathFromSecureTokenCertPath("DRIVER:x", kSigningCert));
}

class SecureToken : public testing::Test {
protected:
    // Both pairs are made once and shared by every test of the suite, so a test that changed one
    // would change it for those that run later.
    static void SetUpTestSuite() {
        sign = new test::Pair(
            test::makePair("sign", "-addext keyUsage=digitalSignature,nonRepudiation"));
        km = new test::Pair(test::makePair("km", "-addext keyUsage=keyEncipherment"));
    }
    static void TearDownTestSuite() {
        delete sign;
        delete km;
    }
    void SetUp() override {
        // The driver list names no driver, so the module under test comes only from the argument
        // of connectSecureToken. Members are constructed before SetUp runs, so the practice token
        // already exists here.
        test::writeFile(test::home() / "etc/zevra/npki_pkcs11.cnf", "[PKCS#11.Driver]\nDriver=\n");
    }
    void connect() {
        SecureTokenUtil::connectSecureToken(&util, driver);
        SecureTokenUtil::loginSecureToken(&util, test::SoftToken::kPin);
    }
    // Builds the form that the path test takes apart: "KM:" with the bytes 01 02 gives
    // "DRIVER:<driver>|KM:AQI=".
    static QString pathOf(const char* prefix, const ByteArray& id) {
        return "DRIVER:" + driver + "|" + prefix +
               QString::fromLatin1(
                   QByteArray(id.charData(), static_cast<int>(id.length())).toBase64());
    }

    static inline test::Pair* sign = nullptr;
    static inline test::Pair* km = nullptr;
    static inline const QString driver = QString::fromStdString(test::SoftToken::driver());
    // Declared ahead of util, so it is destroyed after it and the token outlives the session
    // object.
    test::SoftToken token;
    CryptokiUtil util;
};

TEST_F(SecureToken, ConnectsOnceAndAgainAfterAFailure) {
    token.setRules("fail C_OpenSession 0 0x30");
    EXPECT_FAILURE(PKIException, 7706, "보안토큰 세션 연결에 실패하였습니다.\n\n보안 장치의 세션을",
                   SecureTokenUtil::connectSecureToken(&util, driver));
    // The same util connects after the failed attempt, so a failure must leave no half-open
    // session behind. Only the next call, on an open session, is refused.
    SecureTokenUtil::connectSecureToken(&util, driver);
    EXPECT_FAILURE(
        PKIException, 7706,
        "보안토큰 세션 연결에 실패하였습니다.\n\n보안토큰 세션이 이미 연결되어 있습니다.",
        SecureTokenUtil::connectSecureToken(&util, driver));
    EXPECT_FAILURE(PKIException, 1008, "보안토큰 연결정보가 없습니다.",
                   SecureTokenUtil::loginSecureToken(&util, QString()));
    EXPECT_FAILURE(PKIException, 7708, "보안 장치 로그인에 실패하였습니다. CKR_PIN_INCORRECT",
                   SecureTokenUtil::loginSecureToken(&util, "11111111"));
    // Neither the null PIN nor the wrong one may spoil the session, since the right PIN has to
    // work on it straight afterwards.
    SecureTokenUtil::loginSecureToken(&util, test::SoftToken::kPin);
    EXPECT_FAILURE(PKIException, 7708, "보안토큰에 이미 로그인되어 있습니다.",
                   SecureTokenUtil::loginSecureToken(&util, test::SoftToken::kPin));
    SecureTokenUtil::disconnectSecureToken(&util);
    EXPECT_EQ(util.IsSessionOpen(), 0);
    // Disconnecting must clear the login state too; otherwise this second login would be refused
    // as already done.
    connect();
    EXPECT_EQ(util.isLoggedIn(), 1);
}

TEST_F(SecureToken, StoresBothPairsAndRemovesOne) {
    connect();
    QMPKI::X509Certificate signCert;
    signCert.decode(sign->certificate);
    QMPKI::X509Certificate kmCert;
    kmCert.decode(km->certificate);
    // A certificate without its key is refused. Leaving out both halves of the key-management pair
    // is allowed, as the memory test does.
    EXPECT_FAILURE(PKIException, 1008, "저장할 암호키분배용 인증서 정보가 없습니다.",
                   SecureTokenUtil::saveCertAndKeyInSecureToken(&util, &signCert, &sign->keyFile,
                                                                &kmCert, nullptr, test::kPassword));
    SecureTokenUtil::saveCertAndKeyInSecureToken(&util, &signCert, &sign->keyFile, &kmCert,
                                                 &km->keyFile, test::kPassword);
    // The identifier as pkcs11-tool sees it in the label.
    std::string kmLabel;
    for (const std::string& label : token.labels()) {
        if (label.starts_with("KM_CERT=")) {
            kmLabel = label;
        }
    }
    ASSERT_FALSE(kmLabel.empty());
    // "KM_CERT=" is 8 characters long, so the rest of the label is the identifier in hex.
    const ByteArray kmId = test::hexArray(kmLabel.substr(8));
    SecureTokenUtil::removeCertFromSecureToken(&util, QString(), pathOf("KM:", kmId));
    SecureTokenUtil::disconnectSecureToken(&util);
    const auto labels = token.labels();
    // Four labels remain of the signing pair, and none that begins with "KM_", so removal by a
    // certificate path also takes the objects that belong to that certificate.
    ASSERT_EQ(labels.size(), 4U);
    for (const std::string& label : labels) {
        EXPECT_THAT(label, testing::Not(testing::StartsWith("KM_")));
    }
}

TEST_F(SecureToken, ATokenShortOfMemoryGetsNothing) {
    connect();
    token.setRules("memory 3000 5000");
    QMPKI::X509Certificate signCert;
    signCert.decode(sign->certificate);
    EXPECT_FAILURE(DeviceErrorException, 7743, "보안토큰에 공개영역 용량이 부족합니다.",
                   SecureTokenUtil::saveCertAndKeyInSecureToken(&util, &signCert, &sign->keyFile,
                                                                nullptr, nullptr, test::kPassword));
    SecureTokenUtil::disconnectSecureToken(&util);
    // The refused save must leave no part of the pair on the token, not even an object that would
    // have fitted.
    EXPECT_THAT(token.labels(), testing::IsEmpty());
}

}  // namespace
