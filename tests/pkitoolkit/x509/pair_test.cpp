// A certificate with its key, alone and in the key store.
#include <gtest/gtest.h>

#include "pkitoolkit/src/crypto/key_store.h"
#include "tests/pkitoolkit/x509/samples.h"

namespace {

using test::encoded;
using test::Holder;
using test::holderOf;

// Has to match the pass:secret in keyFileOf and in the OpenSSL calls of the tests.
const QString kPassword = "secret";

// Encrypts with a cipher that the toolkit doesn't use for its own files, so the tests can tell a
// file that was passed through from one that was written anew.
ByteArray keyFileOf(const Holder& holder) {
    return test::opensslOn(holder.keyInfo,
                           "pkcs8 -topk8 -inform DER -outform DER -v2 des3 "
                           "-v2prf hmacWithSHA1 -passout pass:secret");
}

// Takes ownership, copies the value and frees the result. It must not be given null, so results
// that may be null are compared with nullptr directly.
ByteArray taken(ByteArray* result) {
    return *std::unique_ptr<ByteArray>(result);
}

// Two holders share one subject but have different keys, so a mix-up of certificate and key can't
// be noticed by name. The key files are made from the holders and have to be declared after them.
class Pair : public testing::Test {
protected:
    const Holder old = holderOf("/C=KR/CN=홍길동");
    const Holder renewed = holderOf("/C=KR/CN=홍길동");
    const ByteArray oldFile = keyFileOf(old);
    const ByteArray renewedFile = keyFileOf(renewed);
    const QString dn = "cn=홍길동,c=KR";
    CertKeyPair pair;
};

TEST_F(Pair, DecryptsWhenItHasThePassword) {
    pair.setCertAndKey(&old.der, &oldFile);
    // An empty password is accepted but counts as none: getKey gives null, while getKeyInfo and
    // save throw. A null password is refused outright.
    pair.setPassword("");
    EXPECT_EQ(pair.getKey(), nullptr);
    EXPECT_FAILURE(PKIException, 1007, "개인키 값이 없습니다", delete pair.getKeyInfo());
    EXPECT_FAILURE(PKIException, 1007, "인증서/키 쌍이 없습니다", pair.save("c", "k"));
    EXPECT_FAILURE(PKIException, 1008, "매개변수가 없습니다", pair.setPassword(QString()));
    // Setting a wrong password succeeds, and the failure comes when the key is asked for. The
    // object must survive it, since the right password is set next.
    pair.setPassword("wrong");
    EXPECT_THROW(pair.getKey(), QMPKI::PKIException);

    pair.setPassword(kPassword);
    EXPECT_EQ(taken(pair.getKeyInfo()), old.keyInfo);
    // These are the bytes that were put in. Encrypting again would give another salt and so a
    // different file.
    EXPECT_EQ(taken(pair.getEncryptedKeyData()), oldFile);
    EXPECT_EQ(taken(pair.getCertData()), old.der);
}

TEST_F(Pair, SavesIntoNewFoldersAndReadsItsFilesBack) {
    RSAPrivateKey key = old.key;
    const ByteArray random("twenty random bytes!");
    const ByteArray other("other");
    // The key carries one random value and the call below passes another. The saved file gives
    // back the key's own.
    key.setRandom(random);
    pair.setCertAndKey(&old.certificate, &key, "비밀", &other);

    // Neither folder exists yet, and the two paths use different separators.
    pair.save("café\\signCert.der", "keys/signPri.key");

    EXPECT_EQ(test::fileArray("café/signCert.der"), old.der);
    EXPECT_EQ(test::modeOf("keys/signPri.key"), 0600U);
    // OpenSSL prints integers in hexadecimal: 0400 is 1024, the iteration count of PBKDF2. The
    // cipher shows as a bare number because OpenSSL has no name for it.
    EXPECT_THAT(test::openssl("asn1parse -inform DER -in keys/signPri.key"),
                testing::ContainsRegex(":PBES2.*:PBKDF2.*:0400.*:1.2.410.200004.1.15"));
    EXPECT_EQ(pair.getCertDirPath().toStdString(), std::filesystem::current_path() / "café");
    CertKeyPair reread;
    reread.setCertAndKey(pair.getCertFilePath(), pair.getKeyFilePath(), "비밀");
    EXPECT_EQ(taken(reread.getKeyInfo()), encoded(key));
    EXPECT_EQ(*reread.getRandom(), random);
    // The last component is dropped as if it were a file name, so E:\NPKI\User comes back as
    // E:/NPKI.
    reread.setKeyDirPath("E:\\NPKI\\User");
    EXPECT_EQ(reread.getKeyDirPath(), "E:/NPKI");
}

TEST_F(Pair, OpensslOpensASavedKeyOnceItsCipherIsNamedSeedCbc) {
    pair.setCertAndKey(&old.der, &oldFile, kPassword);
    pair.save("cert", "key");

    std::string file = platform::toHex(test::fileArray("key"));
    const std::string withSha1 = "06082a831a8c9a44010f";
    // Both object identifiers are 10 bytes long, so no length in the enclosing structure has to
    // change. If the saved file didn't contain the first, find would give npos and replace would
    // throw.
    file.replace(file.find(withSha1), withSha1.size(), "06082a831a8c9a440104");
    const ByteArray opened =
        test::opensslOn(test::hexArray(file), "pkcs8 -inform DER -passin pass:secret");
    // The first run wrote PEM, so the key goes through OpenSSL once more to get the plain DER form
    // of keyInfo.
    EXPECT_EQ(test::opensslOn(opened, "pkcs8 -topk8 -nocrypt -outform DER"), old.keyInfo);
}

TEST_F(Pair, AFailedSaveLeavesBothOldFiles) {
    test::writeFile("cert", old.der);
    test::writeFile("key", oldFile);
    std::filesystem::create_directory("folder");
    pair.setCertAndKey(&renewed.der, &renewedFile, kPassword);

    // The certificate could be written but the key could not, as its path is a folder. The old
    // certificate must stay, or it would be replaced without its key.
    EXPECT_FAILURE(PKIException, 1006, "('folder')", pair.save("cert", "folder"));
    EXPECT_FAILURE(PKIException, 2007, "암호", pair.save("cert", "key", ""));

    EXPECT_EQ(test::fileArray("cert"), old.der);
    EXPECT_EQ(test::fileArray("key"), oldFile);
}

TEST_F(Pair, ANewCertificateNeverKeepsTheOldKey) {
    pair.setCertAndKey(&old.der, &oldFile, kPassword);
    // No password is passed, so the one from the call before is used. It opens this file too,
    // since keyFileOf encrypts both with the same one.
    pair.setCertAndKey(&renewed.der, &renewedFile);
    EXPECT_EQ(taken(pair.getKeyInfo()), renewed.keyInfo);

    // Not even when the first attempt has already put the certificate in place.
    EXPECT_THROW(pair.setCertAndKey(&old.der, &oldFile, "wrong"), QMPKI::PKIException);
    // After the failed attempt the certificate may already be the old one. A shortcut for an
    // unchanged certificate would then keep the renewed key, which is why the key itself is
    // compared.
    pair.setCertAndKey(&old.der, &oldFile, kPassword);
    EXPECT_EQ(test::opensslOn(test::opensslOn(taken(pair.getEncryptedKeyData()),
                                              "pkcs8 -inform DER -passin pass:secret"),
                              "pkcs8 -topk8 -nocrypt -outform DER"),
              old.keyInfo);
}

TEST_F(Pair, TheStoreKeepsOnePairForEachSubjectAndType) {
    const Holder km = holderOf("/C=KR/CN=홍길동", "keyEncipherment");
    KeyStore store;

    // The key arrives before its certificate, and the certificate comes twice in two forms. All of
    // it must end in one entry under the subject.
    store.insertSignKey(dn, &oldFile, kPassword);
    store.insertCert(old.der);
    store.insertCert(&old.certificate);
    EXPECT_EQ(store.getKmCert(dn), nullptr);
    EXPECT_TRUE(store.getKmKeyPassword(dn).isNull());
    store.insertCertAndKey(&km.der, &km.keyInfo, "km", nullptr);
    // A password alone creates an entry, so cn=A is listed below without a certificate.
    store.setSignPinPassword("cn=A", "1234");

    EXPECT_EQ(store.getAllSignDN(), QStringList({"cn=A", dn}));
    EXPECT_EQ(store.size(kKeyManagementCert), 1);
    EXPECT_EQ(taken(store.getSignPrivateKeyInfo(dn)), old.keyInfo);
    EXPECT_FAILURE(PKIException, 1008, "", store.getSpecifiedSignCert());
    store.designateSpecificCert(dn);
    EXPECT_EQ(taken(store.getSpecifiedKmCertData()), km.der);
    // The password is that of the signing pair, not the "km" of the key-management pair with the
    // same subject.
    EXPECT_EQ(store.getSpecifiedKeyPassword(), kPassword);
    EXPECT_FAILURE(PKIException, 1008, "인증서 종류", store.size(static_cast<CertType>(3)));
    // This certificate has basic constraints but no key usage, so the store can't tell which type
    // it is.
    EXPECT_FAILURE(KCertificateValidationException, 3007, "",
                   store.insertCert(test::selfSigned("/CN=CA")));
}

TEST_F(Pair, TheStoreTakesBackItsOwnPairAndItsCopiesShareNothing) {
    const ByteArray random("R");
    KeyStore store;
    store.insertCertAndKey(&old.certificate, &old.key, kPassword, &random);

    // The argument is a pair that the store itself handed out for the entry being replaced.
    // Freeing the entry before copying from the argument would read freed memory.
    store.insertCertAndKey(store.getAllSignCertAndKeys().front());
    KeyStore copy = store;
    store.clear();

    EXPECT_EQ(taken(copy.getSignPrivateKeyInfo(dn)), old.keyInfo);
    EXPECT_EQ(*copy.getSignKeyRandom(dn), random);
    EXPECT_EQ(store.getSignCert(dn), nullptr);
    pair.setCertAndKey(&old.der, &oldFile);
    // The pair has a key file but no password for it, and the store refuses it.
    EXPECT_FAILURE(PKIException, 1008, "", store.insertCertAndKey(&pair));
}

}  // namespace
