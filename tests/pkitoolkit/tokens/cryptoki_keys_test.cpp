/*
 * Exercises CryptokiUtil's key and certificate operations against a software token and checks the
 * results with a second opinion: openssl for identifiers, public keys and signatures, and the
 * token's own label list for what was really stored. Three certificate pairs are made once and
 * shared by the suite, while the token and the logged-in utility belong to a single test. The
 * label list is read after closeSession, so a test that goes on working with the token afterwards
 * opens a session and logs in again.
 */
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "pkitoolkit/src/crypto/rsa_keys.h"
#include "pkitoolkit/src/pkcs/pkcs11/cryptoki_util.h"
#include "platform/bytes.h"
#include "platform/code_page.h"
#include "tests/pkitoolkit/expect_failure.h"
#include "tests/pkitoolkit/tokens/pairs.h"
#include "tests/pkitoolkit/tokens/soft_login.h"
#include "tests/support/command.h"
#include "tests/support/files.h"
#include "tests/support/soft_token.h"
#include "tests/support/temp_home.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

std::string hexOf(const ByteArray& bytes) {
    return platform::toHex(bytes, platform::LetterCase::Upper);
}

// The identifier that openssl gives a certificate.
std::string keyIdOf(const std::string& name) {
    std::string text =
        test::openssl("x509 -inform DER -in " + name + ".der -noout -ext subjectKeyIdentifier");
    // The first output line is the extension's heading. What follows, such as "AB:CD:EF" with
    // blanks around it, becomes "ABCDEF", the form used in the token's labels. Without any line
    // break, npos + 1 wraps to 0 and the whole text is kept.
    text = text.substr(text.find('\n') + 1);
    std::erase_if(text, [](char c) { return c == ':' || c == ' ' || c == '\n'; });
    return text;
}

// The pairs and their identifiers are static because making RSA keys is slow and the tests only
// read them. The token is declared before util, so util is destroyed first, while the token it is
// connected to still exists.
class SoftKeys : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The usages steer the tests: sign and km each fit one of the two key types a token
        // stores, and the certificate authority's keyCertSign fits neither, which makes it the
        // refused case.
        sign = new test::Pair(
            test::makePair("sign", "-addext keyUsage=digitalSignature,nonRepudiation"));
        km = new test::Pair(test::makePair("km", "-addext keyUsage=keyEncipherment"));
        ca = new test::Pair(test::makePair("ca", "-addext keyUsage=keyCertSign"));
        // Needs sign.der and km.der by name, so it comes after the pairs are made. The strings are
        // kept for the whole suite.
        signId = keyIdOf("sign");
        kmId = keyIdOf("km");
    }
    static void TearDownTestSuite() {
        delete sign;
        delete km;
        delete ca;
    }
    void SetUp() override { test::logInToSoftToken(util); }

    static inline test::Pair* sign = nullptr;
    static inline test::Pair* km = nullptr;
    static inline test::Pair* ca = nullptr;
    static inline std::string signId;
    static inline std::string kmId;
    test::SoftToken token;
    CryptokiUtil util;
};

TEST_F(SoftKeys, GeneratesRsaPairsNamedByTheirKey) {
    ByteArray id;
    ByteArray publicKeyInfo;
    CryptokiUtil::Handle publicKey = 0;
    util.genRsaKeyPair(CryptokiUtil::KT_SIGN, 2048, &id, &publicKey, &publicKeyInfo);
    EXPECT_NE(util.getCurrentPriKeyHandle(), 0U);
    test::writeFile("generated.spki", publicKeyInfo.view());
    // The expected identifier is the SHA-1 of the bare RSAPublicKey, not of the whole
    // SubjectPublicKeyInfo, so openssl first strips the algorithm wrapper. The digest's 20 octets
    // are the first 40 characters of the -r output; the file name after them is cut off.
    const std::string digest = test::shell(
        "openssl rsa -pubin -inform DER -in generated.spki -RSAPublicKey_out -outform DER "
        "| openssl dgst -sha1 -r");
    EXPECT_EQ(hexOf(id), platform::toUpper(digest.substr(0, 40)));
    // Both flags start as the opposite of what is expected, so an output that is never written
    // fails the test.
    bool encrypt = true;
    bool verify = false;
    ASSERT_EQ(util.getPublicKeyInfo(publicKey, nullptr, &encrypt, &verify, nullptr), CKR_OK);
    EXPECT_FALSE(encrypt);
    EXPECT_TRUE(verify);

    ByteArray keyManagementId;
    // The second generation replaces the current private key handle, which is why the query below
    // sees the key management key and not the signing key.
    util.genRsaKeyPair(CryptokiUtil::KT_KM, 2048, &keyManagementId, nullptr, nullptr);
    bool signs = false;
    bool decrypts = false;
    ASSERT_EQ(util.getPrivateKeyInfo(util.getCurrentPriKeyHandle(), nullptr, &signs, nullptr,
                                     &decrypts, nullptr),
              CKR_OK);
    EXPECT_TRUE(signs);
    EXPECT_TRUE(decrypts);
    util.closeSession();
    // ElementsAre minds the order: KM_ labels are expected before SIGN_ ones although the signing
    // pair was made first. Both halves of a pair carry the same identifier.
    EXPECT_THAT(
        token.labels(),
        ElementsAre("KM_PRI_KEY=" + hexOf(keyManagementId), "KM_PUB_KEY=" + hexOf(keyManagementId),
                    "SIGN_PRI_KEY=" + hexOf(id), "SIGN_PUB_KEY=" + hexOf(id)));
}

TEST_F(SoftKeys, AnUnnamedGeneratedKeyIsAFailure) {
    // The pair itself can be generated; it is setting attributes on it afterwards that fails. The
    // caller must still get an exception, and 0x30 is the 48 in its message.
    token.setRules("fail C_SetAttributeValue 1 0x30");
    EXPECT_FAILURE(DeviceErrorException, 7713, "키 생성에 실패하였습니다. CKR_DEVICE_ERROR(48)",
                   util.genRsaKeyPair(CryptokiUtil::KT_SIGN, 2048, nullptr, nullptr, nullptr));
}

TEST_F(SoftKeys, StoresAndDeletesASigningPair) {
    ByteArray id;
    util.putCertNPriKey(sign->certificate, sign->keyFile, test::kPassword, &id);
    const std::string& hex = signId;
    EXPECT_EQ(hexOf(id), hex);
    // No random value is passed to putCertNPriKey, so one that reads back under the identifier
    // came with the key file.
    EXPECT_EQ(util.getRandomByID(id), test::kRandom);
    // The refusal goes by identifier. The list below still shows exactly four objects, so the
    // second attempt added nothing.
    EXPECT_FAILURE(DeviceErrorException, 7701, "보안토큰에 같은 ID의 인증서가 이미 존재합니다.",
                   util.putCertNPriKey(sign->certificate, sign->keyFile, test::kPassword, nullptr));
    util.closeSession();
    EXPECT_THAT(token.labels(), ElementsAre("R4VID=" + hex, "SIGN_CERT=" + hex,
                                            "SIGN_PRI_KEY=" + hex, "SIGN_PUB_KEY=" + hex));
    // pkcs11-tool reads back the certificate that openssl wrote.
    token.tool("--read-object --type cert --label SIGN_CERT=" + hex + " -o back.der");
    EXPECT_EQ(test::fileArray("back.der"), sign->certificate);

    // The session was closed to read the labels, and deleting private objects needs a login again.
    util.openSession(0, false);
    util.login(test::SoftToken::kPin, true);
    // One identifier removes the whole set: certificate, both keys and the R4VID object that holds
    // the random value.
    util.deleteCertAndKey(id);
    util.closeSession();
    EXPECT_THAT(token.labels(), IsEmpty());
}

TEST_F(SoftKeys, CertificatesAndPublicKeysReadBack) {
    ByteArray id;
    util.putCertNPriKey(sign->certificate, sign->keyFile, test::kPassword, &id);
    const std::string label = "SIGN_CERT=" + signId;
    ByteArray value;
    ByteArray storedLabel;
    ByteArray storedId;
    util.getX509Certificate(util.getX509CertificateHandleByID(id), &value, &storedLabel, &storedId);
    EXPECT_EQ(value, sign->certificate);
    EXPECT_EQ(storedLabel, ByteArray(label));
    EXPECT_EQ(storedId, id);
    ByteArray byLabel;
    util.getX509CertificateByLabel(label.c_str(), ByteArray(), &byLabel);
    EXPECT_EQ(byLabel, sign->certificate);

    RSAPublicKey key;
    // The key is rebuilt from the attributes of the public key object, not from the certificate,
    // and its encoding has to equal the SubjectPublicKeyInfo that openssl extracts from the
    // certificate.
    util.getRsaPublicKey(util.getObjectHandleByID(CryptokiUtil::OC_RSA_PUBLIC_KEY, id), &key);
    ByteArray publicKeyInfo;
    key.getEncoded(&publicKeyInfo);
    test::writeFile("sign.der", sign->certificate.view());
    EXPECT_EQ(publicKeyInfo,
              ByteArray(test::openssl("x509 -inform DER -in sign.der -noout -pubkey | "
                                      "openssl pkey -pubin -outform DER")));

    // Neither a key nor a certificate has the attributes of the other.
    const CryptokiUtil::Handle privateKey =
        util.getObjectHandleByID(CryptokiUtil::OC_RSA_PRIVATE_KEY, id);
    // The 18 in this message and the next is 0x12, CKR_ATTRIBUTE_TYPE_INVALID: the handle is good,
    // but the object has no such attribute.
    EXPECT_FAILURE(DeviceErrorException, 7723, "보안토큰의 해당 인증서를 얻을 수 없습니다.(18)",
                   util.getX509Certificate(privateKey, &value, nullptr, nullptr));
    EXPECT_FAILURE(DeviceErrorException, 7723,
                   "보안토큰의 RSA 공개키에 대한 속성을 얻는 데에 실패하였습니다. "
                   "CKR_ATTRIBUTE_TYPE_INVALID(18)",
                   util.getRsaPublicKey(util.getX509CertificateHandleByID(id), &key));
    EXPECT_FAILURE(DeviceErrorException, 7723, "보안토큰에서 해당 인증서를 찾을 수 없습니다.",
                   util.getX509CertificateByLabel("SIGN_CERT=00", ByteArray(), &byLabel));
    // The certificate is still there, so the search succeeds and only reading its value fails. The
    // error code is the same 7723 as for an unknown label; the message alone tells the two apart.
    token.setRules("fail C_GetAttributeValue 1 0x30");
    EXPECT_FAILURE(DeviceErrorException, 7723, "보안토큰에서 해당 인증서를 얻을 수 없습니다.",
                   util.getX509CertificateByLabel(label.c_str(), ByteArray(), &byLabel));
}

TEST_F(SoftKeys, AWrongPasswordLeavesNothingBehind) {
    // The certificate needs no password, so it could be stored before the key turns out to be
    // unreadable. The empty list shows that no certificate without its key remains.
    EXPECT_ANY_THROW(util.putCertNPriKey(sign->certificate, sign->keyFile, "wrong", nullptr));
    util.closeSession();
    EXPECT_THAT(token.labels(), IsEmpty());
}

TEST_F(SoftKeys, StoresAKeyManagementCertificateByItsUsage) {
    ByteArray id;
    ByteArray subject;
    // The key type is taken from the certificate's keyUsage: keyEncipherment leads to the KM_
    // labels checked further down. The identifier and the subject come back for the later calls.
    util.putCertificateByLabel(CryptokiUtil::KT_BY_KEY_USAGE, km->certificate, nullptr, nullptr,
                               &id, &subject);
    // Here a duplicate is recognised by subject and label, unlike putCertNPriKey, whose message
    // speaks of the identifier.
    EXPECT_FAILURE(DeviceErrorException, 7701, "같은 발급대상, Label의 인증서가 이미 존재합니다.",
                   util.putCertificateByLabel(CryptokiUtil::KT_BY_KEY_USAGE, km->certificate,
                                              nullptr, nullptr, nullptr, nullptr));
    EXPECT_FAILURE(PKIException, 3007, "키 용도가 적절하지 않습니다.",
                   util.putCertificateByLabel(CryptokiUtil::KT_BY_KEY_USAGE, ca->certificate,
                                              nullptr, nullptr, nullptr, nullptr));
    EXPECT_FAILURE(PKIException, 3007, "키 용도가 적절하지 않습니다.",
                   util.putCertNPriKey(ca->certificate, ca->keyFile, test::kPassword, nullptr));
    // An empty random value is no error: the result is handle 0 and nothing is stored, so the
    // lookup that follows fails and the label list has no R4VID entry.
    EXPECT_EQ(util.putRandomValue(ByteArray(), id), 0U);
    EXPECT_FAILURE(DeviceErrorException, 7723, "해당 ID에 대한 난수값을 얻지 못했습니다.",
                   util.getRandomByID(id));
    const std::string& hex = kmId;
    EXPECT_EQ(util.getCertificateBySubjectDN(subject), util.getX509CertificateHandleByID(id));
    util.closeSession();
    // Storing a certificate alone also stores its public key. The private key is absent until
    // putRsaPriKey adds it under the same identifier.
    EXPECT_THAT(token.labels(), ElementsAre("KM_CERT=" + hex, "KM_PUB_KEY=" + hex));

    util.openSession(0, false);
    util.login(test::SoftToken::kPin, true);
    util.putRsaPriKey(CryptokiUtil::KT_KM, nullptr, ("KM_PRI_KEY=" + hex).c_str(), &subject,
                      km->bareKey, id, nullptr);
    // Without a random value only the log hears of it.
    util.deleteCertAndKey(id);
    util.closeSession();
    EXPECT_THAT(token.labels(), IsEmpty());
    util.openSession(0, false);
    util.login(test::SoftToken::kPin, true);
    // Deleting what is already gone is reported with a count of 0; it does not pass silently.
    EXPECT_FAILURE(DeviceErrorException, 7702, "(Object Count = 0)", util.deleteCertAndKey(id));
}

TEST_F(SoftKeys, RefusesATokenShortOfMemory) {
    // The first number is the public memory and the second the private. 3999 is one short of the
    // 4000 asked for; in the next rule 4000 is just enough, so the check moves on and finds 1999
    // private octets where 2000 are needed.
    token.setRules("memory 3999 5000");
    EXPECT_FAILURE(DeviceErrorException, 7743, "현재 용량 : 3999(최소 : 4000)",
                   util.isEnoughMemory(4000, 2000));
    token.setRules("memory 4000 1999");
    EXPECT_FAILURE(DeviceErrorException, 7743, "비공개영역 용량이 부족합니다.",
                   util.isEnoughMemory(4000, 2000));
    token.setRules("");
    EXPECT_TRUE(util.isEnoughMemory(4000, 2000));
}

// openssl's verdict on a SHA-256 signature of `data` by the key of the PEM public key file.
std::string opensslVerdict(const std::string& publicKey, const ByteArray& data,
                           const ByteArray& signature) {
    test::writeFile("data.bin", data.view());
    test::writeFile("signature.bin", signature.view());
    return test::shell("openssl dgst -sha256 -verify " + publicKey +
                       " -signature signature.bin data.bin");
}

TEST_F(SoftKeys, ImportsKeysThroughATemporaryKey) {
    const ByteArray sha256("2.16.840.1.101.3.4.2.1");
    const ByteArray data("data to be signed");
    test::writeFile("sign.der", sign->certificate.view());
    test::openssl("x509 -inform DER -in sign.der -pubkey -noout -out sign.pub");
    // Nine flags in the order of the X.509 key usage bits. The first two ask for signing, the
    // third, used below, for key encipherment; flags left out of the braces are false.
    const bool signing[9] = {true, true};
    const ByteArray id = test::hexArray("0102");
    const CryptokiUtil::Handle key =
        util.importPriKey("imported", id, sign->keyFile, test::kPassword, signing);
    ByteArray signature;
    util.sign(key, sha256, data, &signature);
    EXPECT_THAT(opensslVerdict("sign.pub", data, signature), HasSubstr("Verified OK"));
    EXPECT_EQ(util.getRandomByID(id), test::kRandom);
    EXPECT_FAILURE(DeviceErrorException, 7728, "이미 동일한 Label의 개인키가 존재합니다.",
                   util.importPriKey("imported", id, sign->keyFile, test::kPassword, signing));
    // A new label gets past the duplicate check, so the call reaches the decryption and fails
    // there on the password.
    EXPECT_FAILURE(DeviceErrorException, 7728, "개인키 복호화에 실패하였습니다.",
                   util.importPriKey("other", id, sign->keyFile, "wrong", signing));

    // Key encipherment alone makes a key that decrypts.
    const bool enciphering[9] = {false, false, true};
    const CryptokiUtil::Handle kmKey =
        util.importPriKey("km", test::hexArray("03"), km->bareKey, nullptr, enciphering);
    // Each flag starts as the opposite of its expected value, so one left unwritten is noticed.
    bool signs = true;
    bool decrypts = false;
    bool unwraps = false;
    ASSERT_EQ(util.getPrivateKeyInfo(kmKey, nullptr, &signs, nullptr, &decrypts, &unwraps), CKR_OK);
    EXPECT_FALSE(signs);
    EXPECT_TRUE(decrypts);
    EXPECT_TRUE(unwraps);

    test::openssl("genpkey -algorithm EC -pkeyopt ec_paramgen_curve:secp384r1 -out ec.pem");
    test::openssl("pkcs8 -topk8 -nocrypt -in ec.pem -outform DER -out ec.p8");
    test::openssl("pkey -in ec.pem -pubout -out ec.pub");
    const CryptokiUtil::Handle ecKey =
        util.importPriKey("ec", test::hexArray("04"), test::fileArray("ec.p8"), nullptr, signing);
    CK_KEY_TYPE keyType = 0;
    ASSERT_EQ(util.getPrivateKeyInfo(ecKey, &keyType, nullptr, nullptr, nullptr, nullptr), CKR_OK);
    EXPECT_EQ(keyType, static_cast<CK_KEY_TYPE>(CKK_ECDSA));
    // openssl verifies an ECDSA signature given as a DER SEQUENCE of r and s, so its approval also
    // shows that sign returns that form and not the bare r and s that PKCS#11 mechanisms produce.
    util.sign(ecKey, sha256, data, &signature);
    EXPECT_THAT(opensslVerdict("ec.pub", data, signature), HasSubstr("Verified OK"));

    // The point goes on the token as the OCTET STRING that reading takes off again.
    test::openssl("pkey -pubin -in ec.pub -outform DER -out ec.spki");
    const ByteArray publicKeyInfo = test::fileArray("ec.spki");
    const CryptokiUtil::Handle ecPublic = util.putEcdsaPubKey("ecpub", publicKeyInfo, nullptr);
    ByteArray readBack;
    util.getEcdsaPubKey(ecPublic, &readBack);
    EXPECT_EQ(readBack, publicKeyInfo);
    // Only an exception can fail the test here; the line checks no return value.
    util.verify(ecPublic, sha256, data, signature);

    const bool yes = true;
    // The new key also becomes the current private key, which the next line signs with.
    EXPECT_EQ(util.putEcdsaPriKey("ec2", test::fileArray("ec.p8"), &yes), 0);
    util.sign(util.getCurrentPriKeyHandle(), sha256, data, &signature);
    EXPECT_THAT(opensslVerdict("ec.pub", data, signature), HasSubstr("Verified OK"));
    EXPECT_FAILURE(DeviceErrorException, 7717, "개인키를 보안토큰에 넣는 데에 실패하였습니다.",
                   util.putEcdsaPriKey("ec2", test::fileArray("ec.p8"), &yes));
}

// Tokens hold an EC point as a DER OCTET STRING, whose length takes one octet below 128 and two
// from 128 on; the headers are worked out by hand, the points are openssl's.
TEST_F(SoftKeys, StoresAnEcPointAsADerOctetString) {
    // An uncompressed point is one octet 04 and two coordinates: 1 + 2 * 48 = 97 for P-384, and 1
    // + 2 * 66 = 133 for P-521, as 521 bits need 66 octets. 97 is 0x61, giving 04 61; 133 is 0x85
    // and above 127, giving 04 81 85.
    const struct {
        const char* curve;
        size_t pointSize;
        const char* header;
    } cases[] = {
        {"secp384r1", 97, "0461"},
        {"secp521r1", 133, "048185"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.curve);
        test::openssl(std::string("genpkey -algorithm EC -pkeyopt ec_paramgen_curve:") +
                      each.curve + " -out point.pem");
        test::openssl("pkey -in point.pem -pubout -outform DER -out point.spki");
        const ByteArray publicKeyInfo = test::fileArray("point.spki");
        // The point ends the SubjectPublicKeyInfo, so it is the last pointSize octets, at two
        // digits each: 194 digits for secp384r1.
        const std::string point =
            hexOf(publicKeyInfo).substr(publicKeyInfo.length() * 2 - each.pointSize * 2);
        const CryptokiUtil::Handle key = util.putEcdsaPubKey(each.curve, publicKeyInfo, nullptr);

        // The attribute is read in two steps. With a null pValue the token reports only the
        // length, and the second call fills a buffer of that size, for instance 2 + 97 = 99 octets
        // for secp384r1.
        CK_ATTRIBUTE item{CKA_EC_POINT, nullptr, 0};
        ASSERT_EQ(util.getObjectAttributes(key, &item, 1), CKR_OK);
        std::vector<CK_BYTE> stored(item.ulValueLen);
        item.pValue = stored.data();
        ASSERT_EQ(util.getObjectAttributes(key, &item, 1), CKR_OK);
        EXPECT_EQ(platform::toHex(platform::ByteView(stored.data(), stored.size()),
                                  platform::LetterCase::Upper),
                  each.header + point);
    }
}

}  // namespace
