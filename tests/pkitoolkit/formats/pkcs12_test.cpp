/*
 * Checks PKCS #12 files in both directions: openssl and NSS read what the toolkit writes, and the
 * toolkit reads what openssl's command and library write. The fixture makes two holders, whose
 * files the tests add to "written" and compare with what "read" extracts into folders. Further
 * tests cover wrong passwords, altered files, missing MACs and unusable bags. The last builders
 * assemble DER by hand for files with huge iteration counts or very many bags, which must be
 * refused or read within a time bound.
 */
#include "pkitoolkit/src/pkcs/pkcs12/pkcs12.h"

#include <QList>
#include <chrono>

#include "tests/pkitoolkit/formats/holders.h"
#include "tests/pkitoolkit/formats/peer_pfx.h"
#include "tests/support/time_bounds.h"

namespace {

using namespace test;
using testing::HasSubstr;

// The shell commands in this file spell the same password out, so the two must change together.
constexpr char kPassword[] = "file-password";

class Pfx : public testing::Test {
protected:
    // The holders are members, so their files already exist when this body runs.
    Pfx() { written.setPassword(kPassword); }

    // The first pair's key goes in as an encrypted key file and the second's as plain bytes, so
    // one file holds both kinds of key bag.
    void addPairs(PKCS12_KEYUSAGE first, PKCS12_KEYUSAGE second) {
        written.setShroudedKeyBag("sign.p8", first, kKeyPassword);
        written.setCertBag("sign.der", first);
        written.setKeyBag(km.keyInfo.data(), static_cast<int>(km.keyInfo.size()), second);
        written.setCertBag("km.der", second);
    }

    static void exportByPeer(const std::string& options) {
        openssl("pkcs12 -export -legacy -out file -passout pass:file-password " + options);
    }

    // The first command removes the password and the second brings the key to unencrypted PKCS #8
    // in DER, the form of Holder::keyInfo.
    static ByteArray openedByPeer(const ByteArray& keyFile) {
        const ByteArray pem = opensslOn(keyFile, "pkcs8 -inform DER -passin pass:file-password");
        return opensslOn(pem, "pkcs8 -topk8 -nocrypt -outform DER");
    }

    static std::string filesIn(const std::string& folder) {
        // The C locale sorts capitals first on every machine, and -A also shows hidden files, so a
        // leftover temporary file would fail the comparison.
        return shell("LC_ALL=C ls -A " + folder + " | paste -s -d ' '");
    }

    const Holder sign = makeHolder("sign");
    const Holder km = makeHolder("km", kForKeyManagement);
    PKCS12 written;
    PKCS12 read;
};

TEST_F(Pfx, OpensslAndNssImportOurs) {
    written.setShroudedKeyBag("sign.p8", kUsageSigning, kKeyPassword);
    written.setShroudedKeyBag("km.p8", kUsageKeyManagement, kKeyPassword);
    written.setCertBag("sign.der", kUsageSigning);
    written.setCertBag("km.der", kUsageKeyManagement);
    written.setMacIteration(7);
    written.setMacData();
    written.encodeFile(kCertBagsPlain, "new/plain");
    written.encodeFile(kCertBagsEncrypted, "new/file");

    const auto dump =
        tryOpenssl("pkcs12 -legacy -info -nodes -in new/file -passin pass:file-password");
    for (const char* line : {"MAC: sha1, Iteration 1024", "40BitRC2-CBC, Iteration 2000",
                             "3-KeyTripleDES-CBC, Iteration 2000"}) {
        EXPECT_THAT(dump.errors, HasSubstr(line));
    }
    // The usage decides the local key identifier: 01 00 00 00 for signing and 02 00 00 00 for key
    // management.
    for (const auto& [name, id] : {std::pair("sign", "01"), std::pair("km", "02")}) {
        EXPECT_THAT(dump.output, HasSubstr(readText(name + std::string(".key"))));
        // In the form of the installed openssl, which changed with its releases.
        const std::string subject =
            openssl("x509 -inform DER -noout -subject -in " + std::string(name) + ".der");
        // The subject must directly follow the identifier, which ties that identifier to this
        // certificate and not merely to some bag in the file.
        EXPECT_THAT(dump.output,
                    HasSubstr("localKeyID: " + std::string(id) + " 00 00 00 \n" + subject));
    }
    // No -legacy here: the plain file has no RC2 safe, and its contents must print exactly as
    // those of the encrypted one.
    EXPECT_EQ(openssl("pkcs12 -nodes -in new/plain -passin pass:file-password"), dump.output);

    shell("certutil -N -d new --empty-password && pk12util -d new -i new/file -W file-password");
    // NSS shows u for a certificate whose private key it holds, so a count of 2 means that both
    // pairs were matched.
    EXPECT_EQ(shell("certutil -L -d new | grep -c u,u,u"), "2\n");
}

TEST_F(Pfx, BothPairsLandInTheFolderAsItIsNamed) {
    addPairs(kUsageSigning, kUsageKeyManagement);
    written.setMacData();
    written.encodeFile(kCertBagsEncrypted, "file");

    // The dot in the name must not be taken for the start of an extension, and both levels of the
    // folder have to be created.
    ASSERT_TRUE(read.decodeFile("file", kPassword, "out/keys.bak", false));
    EXPECT_EQ(filesIn("out"), "keys.bak\n");
    EXPECT_EQ(filesIn("out/keys.bak"), "kmCert.der kmPri.key signCert.der signPri.key\n");
    EXPECT_EQ(modeOf("out/keys.bak/signPri.key"), 0600U);
    // With false as the last argument of decodeFile, the extracted keys are encrypted under the
    // file's password, so openssl has to open them first.
    EXPECT_EQ(openedByPeer(fileArray("out/keys.bak/signPri.key")), sign.keyInfo);
    EXPECT_EQ(openedByPeer(fileArray("out/keys.bak/kmPri.key")), km.keyInfo);
    // The dump prints integers in hexadecimal: 0400 is 1024 iterations.
    EXPECT_THAT(openssl("asn1parse -inform DER -in out/keys.bak/signPri.key"),
                testing::ContainsRegex("PBES2.*:0400.*seed-cbc"));
    EXPECT_EQ(owned(read.getKmCert()), km.certificate);
    EXPECT_EQ(openedByPeer(owned(read.getKmKey())), km.keyInfo);

    QList<ByteArray> keys;
    read.getPKCS8ShroudedKeyBag(true, &keys, nullptr);
    // This call adds to the list that the one before it filled, so the shrouded key comes first
    // and the plain one second.
    read.getKeyBag(false, &keys, nullptr);
    EXPECT_THAT(keys, testing::ElementsAre(sign.keyInfo, km.keyInfo));
    // Asked for with true and a null last argument, the shrouded key is also written to the
    // current directory, unencrypted.
    EXPECT_EQ(fileArray("signPri.key"), sign.keyInfo);
}

TEST_F(Pfx, FailedExtractionLeavesTheOldKey) {
    addPairs(kUsageSigning, kUsageKeyManagement);
    written.encodeFile(kCertBagsEncrypted, "file");
    writeFile("out/kmPri.key", "old key");
    // This makes out/signCert.der a folder, so the certificate cannot be written under that name
    // and extraction fails partway.
    writeFile("out/signCert.der/in the way", "x");
    EXPECT_FAILURE(PKIException, 1006, "", read.decodeFile("file", kPassword, "out", true));
    // The new key for this name was in the file too, so a failure over one output must not cost
    // the user the others.
    EXPECT_EQ(readText("out/kmPri.key"), "old key");
}

TEST_F(Pfx, BagsWithoutAUsageAreNumberedOrPaired) {
    written.setShroudedKeyBag("sign.p8", kUsageOther, kKeyPassword);
    written.setKeyBag(km.keyInfo.data(), static_cast<int>(km.keyInfo.size()), kUsageOther);
    // This certificate belongs to neither key, so nothing can be paired and the outputs are
    // numbered.
    makeHolder("other", "keyUsage=nonRepudiation");
    written.setCertBag("other.der", kUsageOther);
    written.encodeFile(kCertBagsPlain, "file");
    ASSERT_TRUE(read.decodeFile("file", kPassword, "alone", true));
    EXPECT_EQ(filesIn("alone"), "Cert1.der Pri1.key Pri2.key\n");
    // Plain key bags are numbered ahead of shrouded ones, although the shrouded key was added
    // first.
    EXPECT_EQ(fileArray("alone/Pri1.key"), km.keyInfo);
    EXPECT_EQ(fileArray("alone/Pri2.key"), sign.keyInfo);

    // Initialize clears the object for a second file, and the password is set again after it.
    written.Initialize();
    written.setPassword(kPassword);
    addPairs(kUsageOther, kUsageOther);
    // Making the holders created ca.pem but not ca.der; this call writes it.
    authority();
    written.setCertBag("ca.der", kUsageOther);
    written.encodeFile(kCertBagsPlain, "file");
    read.Initialize();
    ASSERT_TRUE(read.decodeFile("file", kPassword, "paired", true));
    // The bags name no usage here either, but each key now has its certificate, and the pairs get
    // the sign and km names. The authority's certificate has no key in the file and must not take
    // a holder's place.
    EXPECT_EQ(fileArray("paired/signPri.key"), sign.keyInfo);
    EXPECT_EQ(fileArray("paired/signCert.der"), sign.certificate);
    EXPECT_EQ(fileArray("paired/kmPri.key"), km.keyInfo);
}

TEST_F(Pfx, NamedCaCertificateDoesNotReplaceTheHolders) {
    exportByPeer("-in sign.pem -inkey sign.key -certfile ca.pem -caname Authority");
    ASSERT_TRUE(read.decodeFile("file", kPassword, "out", true));
    // The authority's file is named after its key identifier C0FFEE and its serial number 0x1A, in
    // decimal 26.
    EXPECT_EQ(filesIn("out"), "C0FFEE_26.der signCert.der signPri.key\n");
    EXPECT_EQ(owned(read.getSignCert()), sign.certificate);
    // A pair that the file does not hold is given as null, not as an exception.
    EXPECT_EQ(read.getKmKey(), nullptr);
    EXPECT_EQ(read.getMacIteration(), 2048);

    exportByPeer("-in km.pem -inkey km.key -keypbe NONE -certpbe NONE -nomaciter");
    ASSERT_TRUE(read.decodeFile("file", kPassword));
    QList<ByteArray> certificates;
    read.getCertBag(&certificates, "out");
    // There is no Initialize between the files, so the first file's signing certificate is still
    // listed beside the new one.
    EXPECT_THAT(certificates, testing::ElementsAre(sign.certificate, km.certificate));
    EXPECT_EQ(openedByPeer(owned(read.getKmKey())), km.keyInfo);
    // With -nomaciter the count is 1, the default that DER leaves out, so there is no field to
    // read.
    EXPECT_FAILURE(NullPointerException, 1007, "iterations", read.getMacIteration());

    exportByPeer("-in ca.pem -inkey ca.key");
    ASSERT_TRUE(read.decodeFile("file", kPassword));
    // Here the authority's own key is in the file, so its certificate counts as a holder's and
    // replaces the earlier signing certificate.
    EXPECT_EQ(owned(read.getSignCert()), authority().certificate);
}

TEST_F(Pfx, ACertificateWithoutExtensionsIsJustAnotherCertificate) {
    // Signing a request with x509 -req and no extension file gives a certificate without
    // extensions, which the helpers cannot make because they always add some.
    shell(
        "openssl req -new -nodes -newkey rsa:1024 -subj /CN=old -keyout old.key -out old.csr "
        "2>/dev/null && openssl x509 -req -in old.csr -signkey old.key -out old.pem 2>/dev/null");
    exportByPeer("-in sign.pem -inkey sign.key -certfile old.pem -caname Old");
    ASSERT_TRUE(read.decodeFile("file", kPassword, "out", true));
    // Without a key identifier to name it by, the certificate is numbered.
    EXPECT_EQ(filesIn("out"), "Cert1.der signCert.der signPri.key\n");
    EXPECT_EQ(fileArray("out/Cert1.der"), ByteArray(openssl("x509 -in old.pem -outform DER")));
    EXPECT_EQ(fileArray("out/signPri.key"), sign.keyInfo);
    EXPECT_EQ(owned(read.getSignCert()), sign.certificate);
}

// pkcs-12PbeParams allow a salt of any length, and some libraries write 20 octets.
TEST_F(Pfx, SaltsOfAnyLengthAreRead) {
    for (const size_t saltSize : {8, 20, 1}) {
        SCOPED_TRACE(saltSize);
        writeFile("peer", pfxWithSalts("sign", kPassword, saltSize));
        std::string salt;
        for (size_t octet = 0; octet < saltSize; ++octet) {
            salt += "A5";
        }
        // The colon and the line break enclose the salt, so a longer one would not match: for one
        // octet the text is ":A5".
        EXPECT_THAT(openssl("asn1parse -inform DER -in peer"), HasSubstr(":" + salt + "\n"));
        // Clears the results of the previous length, which would otherwise satisfy the checks
        // below.
        read.Initialize();
        ASSERT_TRUE(read.decodeFile("peer", kPassword, "out", true));
        EXPECT_EQ(owned(read.getSignCert()), sign.certificate);
        EXPECT_EQ(openedByPeer(owned(read.getSignKey())), sign.keyInfo);
        EXPECT_EQ(fileArray("out/signCert.der"), sign.certificate);
    }
}

TEST_F(Pfx, UnauthenticatedOrForeignFileGivesNothing) {
    EXPECT_FAILURE(NullPointerException, 1007, "PFX가", owned(read.getSignCert()));
    // An unencrypted certificate can be found in the file and changed there, so the MAC is what
    // has to notice the changed bit.
    exportByPeer("-in sign.pem -inkey sign.key -certpbe NONE");
    const ByteArray changed = withChanged(fileArray("file"), sign.certificate);
    // A wrong password and an altered file get the same code, since a MAC that does not match
    // cannot tell them apart.
    EXPECT_FAILURE(PKIException, 5504, "인증서 암호가", read.decodeFile("file", "wrong"));
    EXPECT_FAILURE(PKIException, 5504, "", read.decode(&changed, kPassword));
    // A certificate is valid DER but no PFX, so it must fail as a decoding error and not as a
    // wrong password.
    EXPECT_FAILURE(ASN1DecodingException, 2001, "P12 파일 디코드 실패 (",
                   read.decode(&sign.certificate, kPassword));
    // The right password under a MAC that is not HMAC-SHA-1 is not a wrong one.
    exportByPeer("-in sign.pem -inkey sign.key -macalg sha256");
    for (const char* password : {kPassword, "wrong"}) {
        EXPECT_FAILURE(PKIException, 2005, "MAC 알고리즘(2.16.840.1.101.3.4.2.1)",
                       read.decodeFile("file", password));
    }
    exportByPeer("-in sign.pem -inkey sign.key -certpbe PBE-SHA1-3DES");
    EXPECT_FAILURE(PKIException, 2008, "지원하지 않는", read.decodeFile("file", kPassword));

    addPairs(kUsageSigning, kUsageKeyManagement);
    written.encodeFile(kCertBagsEncrypted, "without MAC");
    // No MAC vouches for the password here, so the error has to come from opening the contents.
    EXPECT_THROW(read.decodeFile("without MAC", "wrong", "out", false), QMPKI::PKIException);
    // A file without a MAC gives -1, unlike a MAC without a count, which throws.
    EXPECT_EQ(read.getMacIteration(), -1);
    EXPECT_EQ(read.getSignCert(), nullptr);

    // The outer structure is complete, but the octet string that should hold the safes is empty.
    // Decoding returns false, and the folder must not be created.
    const ByteArray hollow = hexArray("3014 020103 300f06092a864886f70d010701 a0020400");
    EXPECT_FALSE(read.decode(&hollow, kPassword, "out", true));
    EXPECT_FALSE(std::filesystem::exists("out"));
}

// DER of one element, for files that no writer would make.
ByteArray element(uint8_t tag, const ByteArray& contents) {
    ByteArray encoded(hexArray(""));
    encoded.append(&tag, 1);
    std::vector<uint8_t> length;
    // Collects the length's bytes from the lowest up, putting each in front: 300 gives 2c and then
    // 01 2c.
    for (size_t left = contents.length(); left > 0; left >>= 8) {
        length.insert(length.begin(), static_cast<uint8_t>(left));
    }
    if (contents.length() >= 0x80) {
        // The long form puts the number of length bytes first: 300 becomes 82 01 2c and 200
        // becomes 81 c8.
        length.insert(length.begin(), static_cast<uint8_t>(0x80 | length.size()));
    } else {
        // The loop leaves nothing for empty contents, and this still writes the one byte 00 they
        // need.
        length.assign(1, static_cast<uint8_t>(contents.length()));
    }
    encoded.append(length.data(), static_cast<unsigned>(length.size()));
    return encoded + contents;
}

// A file without a MAC around its safes, each a whole ContentInfo.
ByteArray pfxOf(const ByteArray& safes) {
    // The safes are wrapped in a sequence, then an octet string, then the explicit tag 0xA0.
    // Without a MAC after them, reading gets past the password check.
    const ByteArray data = element(0xA0, element(0x04, element(0x30, safes)));
    return element(0x30,
                   hexArray("0201 03") + element(0x30, hexArray("0609 2a864886f70d010701") + data));
}

// `count` copies of `bytes`.
ByteArray repeated(const ByteArray& bytes, int count) {
    ByteArray all = hexArray("");
    for (int i = 0; i < count; ++i) {
        all += bytes;
    }
    return all;
}

// A plain safe of `count` copies of one bag.
ByteArray plainSafeOf(const ByteArray& bag, int count) {
    return element(0x30, hexArray("0609 2a864886f70d010701") +
                             element(0xA0, element(0x04, element(0x30, repeated(bag, count)))));
}

// A salt and the most iterations that one key may take.
ByteArray costlyParameters() {
    // The second field is the integer 0x00989680, which is 10,000,000. The leading 00 keeps it
    // positive, as the next byte has its top bit set.
    return element(0x30, hexArray("0408 0102030405060708 0204 00989680"));
}

// Safes that each ask for the most iterations that one key may take. A wrong password only skips
// a safe, so every one of them would be stretched.
ByteArray costlySafes(int count) {
    const ByteArray algorithm =
        element(0x30, hexArray("060a 2a864886f70d010c0106") + costlyParameters());
    const ByteArray encrypted = element(
        0x30, hexArray("0201 00") + element(0x30, hexArray("0609 2a864886f70d010701") + algorithm +
                                                      hexArray("8008 0011223344556677")));
    return repeated(element(0x30, hexArray("0609 2a864886f70d010706") + element(0xA0, encrypted)),
                    count);
}

// One plain safe of certificate bags without attributes, whose values are no certificates.
ByteArray safeOfCertificateBags(int count) {
    const ByteArray certBag =
        element(0x30, hexArray("060a 2a864886f70d01091601") + element(0xA0, hexArray("0402 3000")));
    return plainSafeOf(
        element(0x30, hexArray("060b 2a864886f70d010c0a0103") + element(0xA0, certBag)), count);
}

TEST_F(Pfx, SafesThatAskForTooManyIterationsInAllAreRefused) {
    // 1000 safes at 10,000,000 iterations each ask for 10,000,000,000 in all.
    const ByteArray file = pfxOf(costlySafes(1000));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FAILURE(PKIException, 1009, "반복 횟수", read.decode(&file, kPassword));
    // The right error is not enough: stretching the keys first and refusing afterwards would
    // exceed this bound.
    EXPECT_LT(std::chrono::steady_clock::now() - start, test::timeBound(std::chrono::seconds(30)));
}

// One plain safe of shrouded keys under triple DES that each ask for the most iterations that one
// key may take, over bytes that no password opens.
ByteArray safeOfCostlyKeys(int count) {
    const ByteArray algorithm =
        element(0x30, hexArray("060a 2a864886f70d010c0103") + costlyParameters());
    const ByteArray keyInfo = element(0x30, algorithm + hexArray("0408 0011223344556677"));
    return plainSafeOf(
        element(0x30, hexArray("060b 2a864886f70d010c0a0102") + element(0xA0, keyInfo)), count);
}

// Every shrouded key is opened when the file is extracted, whichever the password. Four keys that
// each ask for the most are as much as a file may ask for.
TEST_F(Pfx, ShroudedKeysThatAskForTooManyIterationsInAllAreRefused) {
    // Four keys ask for 40,000,000 iterations, which is still accepted; the fifth below brings the
    // sum to 50,000,000.
    const ByteArray most = pfxOf(safeOfCostlyKeys(4));
    PKCS12 other;
    EXPECT_TRUE(other.decode(&most, kPassword));
    const ByteArray file = pfxOf(safeOfCostlyKeys(5));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FAILURE(PKIException, 1009, "반복 횟수", read.decode(&file, kPassword, "out", true));
    EXPECT_LT(std::chrono::steady_clock::now() - start, test::timeBound(std::chrono::seconds(10)));
    // The refusal has to come before anything is written, even the folder.
    EXPECT_FALSE(std::filesystem::exists("out"));
}

// 3.7 MB of bags: comparing each with every other would take twenty seconds, and ten times as many
// bags a hundred times as long.
TEST_F(Pfx, ManyBagsArePairedInTimeThatGrowsWithTheirNumber) {
    // Each bag takes 37 bytes, so 100,000 of them make the 3.7 MB. Having no attributes, they
    // offer no identifier to pair them by.
    const ByteArray file = pfxOf(safeOfCertificateBags(100'000));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(read.decode(&file, kPassword));
    EXPECT_LT(std::chrono::steady_clock::now() - start, test::timeBound(std::chrono::seconds(10)));
}

TEST_F(Pfx, UnusableBagsAreRefused) {
    // The file holds an encrypted key, and a plain key bag takes only an unencrypted one.
    EXPECT_FAILURE(PKIException, 1009, "KeyBag 입력", written.setKeyBag("sign.p8", kUsageSigning));
    // The key file's password is tried when the bag is added, so a wrong one shows here and not
    // when the PFX is written.
    EXPECT_FAILURE(PKIException, 5504, "PFX 암호가",
                   written.setShroudedKeyBag("sign.p8", kUsageSigning, "wrong"));
    EXPECT_FAILURE(PKIException, 1009, "ShroudedKeyBag 입력",
                   written.setShroudedKeyBag("sign.der", kUsageSigning, kKeyPassword));
    // Nine bytes cut from the start of a key are neither a certificate nor a whole element.
    EXPECT_FAILURE(PKIException, 1009, "CertBag 입력",
                   written.setCertBag(km.keyInfo.data(), 9, kUsageSigning));
    // With one good bag in place, the type passed below is what makes the encoding fail.
    written.setCertBag("sign.der", kUsageSigning);
    EXPECT_FAILURE(PKIException, 2008, "", written.encodeFile(PKCS12_CERTBAG_CMS_TYPE{3}, "file"));
}

}  // namespace
