/*
 * Builds driver distribution lists with openssl and checks how CryptokiUtil verifies, parses and
 * downloads them, and how it recognises its root certificate. An authority's key and certificate
 * are left in the working directory, a list is signed with that key, and the resulting DER goes to
 * a CryptokiUtil local to the test. The authority must therefore exist before a list is signed in
 * its name. The intermediate files have fixed names, so a later list overwrites an earlier one on
 * disk, and tests hold lists in memory or copy them elsewhere.
 */
#include <gmock/gmock.h>

#include <optional>
#include <string>

#include "pkitoolkit/src/pkcs/pkcs11/cryptoki_util.h"
#include "platform/bytes.h"
#include "tests/pkitoolkit/expect_failure.h"
#include "tests/support/command.h"
#include "tests/support/files.h"
#include "tests/support/practice_process.h"
#include "tests/support/temp_home.h"

namespace {

// Leaves name.key and name.der in the working directory. The fixed serial 0x1234 and the single CN
// let tests write the expected issuer and serial text by hand.
void makeAuthority(const std::string& name) {
    test::openssl(
        "req -x509 -newkey rsa:2048 -nodes -keyout " + name + ".key -subj /CN=" + name +
        " -set_serial 0x1234 -addext basicConstraints=critical,CA:TRUE -outform DER -out " + name +
        ".der");
}

// A distribution list as its publisher makes it, with openssl alone.
ByteArray distributionList(const std::string& signer) {
    // These sections are used twice, once alone to get the bytes to sign and once inside the whole
    // list. Both must encode to the same DER, or the signature would not match the embedded part.
    const std::string tbs =
        "[tbs]\nt0=SEQUENCE:t0\n"
        "[t0]\nid=IA5STRING:VID_04E6&PID_5116\ndrivers=SEQUENCE:drivers0\n"
        "[drivers0]\nd0=SEQUENCE:d0\nd1=SEQUENCE:d1\n"
        "[d0]\nos=PRINTABLESTRING:Linux Windows\nversion=PRINTABLESTRING:1.2\n"
        "name=IMPLICIT:6,IA5STRING:http://drivers.example/setup\ntype=INTEGER:1\n"
        "cp=IMPLICIT:6,IA5STRING:http://vendor.example\ninfo=PRINTABLESTRING:Model A\n"
        "[d1]\nos=PRINTABLESTRING:Windows\nversion=PRINTABLESTRING:1.0\n"
        "name=IMPLICIT:2,IA5STRING:drivers.example\ntype=INTEGER:0\n"
        "cp=IMPLICIT:6,IA5STRING:http://vendor.example\n";
    // The top-level SEQUENCE makes tbs.der include its own outer header, so the signature covers
    // that header as well as the content.
    test::writeFile("tbs.cnf", "asn1=SEQUENCE:tbs\n" + tbs);
    test::openssl("asn1parse -genconf tbs.cnf -noout -out tbs.der");
    test::openssl("dgst -sha256 -sign " + signer + ".key -out signature.bin tbs.der");
    // The signer is named by issuer and serial 1, although the authority's certificate has serial
    // 0x1234. The list still verifies against that root, so the serial here serves the test of
    // getSignerNSerialNumber and not the choice of key.
    test::writeFile(
        "list.cnf",
        "asn1=SEQUENCE:whole\n[whole]\ntbs=SEQUENCE:tbs\nalg=SEQUENCE:alg\nsigner=SEQUENCE:signer\n"
        "signature=FORMAT:HEX,BITSTRING:" +
            platform::toHex(test::readBytes("signature.bin")) +
            "\n[alg]\noid=OID:sha256WithRSAEncryption\nnull=NULL\n"
            "[signer]\nissuer=SEQUENCE:name\nserial=INTEGER:1\n[name]\nrdn=SET:rdn\n"
            "[rdn]\ncn=SEQUENCE:cn\n[cn]\noid=OID:commonName\nvalue=UTF8:" +
            signer + "\n" + tbs);
    test::openssl("asn1parse -genconf list.cnf -noout -out list.der");
    return test::fileArray("list.der");
}

TEST(DistributionList, VerifiedByItsRootOnly) {
    makeAuthority("root");
    makeAuthority("foreign");
    CryptokiUtil util;
    const ByteArray list = distributionList("root");
    // With no root configured the call fails with 7739, even though the list itself is correctly
    // signed.
    EXPECT_FAILURE(DeviceErrorException, 7739, "최상위인증기관 인증서가 설정되지 않았습니다.",
                   util.verifySignatureDistributionInfo(list));
    util.setKISA3280RootCACertificate(test::fileArray("root.der"));
    util.verifySignatureDistributionInfo(list);
    // The foreign list is built the same way and differs in signer name and key, so a failure here
    // comes from the signature and not from the format.
    EXPECT_FAILURE(PKIException, 7735, "서명 검증에 실패하였습니다.",
                   util.verifySignatureDistributionInfo(distributionList("foreign")));

    ByteArray issuer;
    ByteArray serial;
    // The issuer comes back as text with a lower-case attribute name and a comma after the last
    // part, while the serial comes back as raw content bytes: INTEGER 1 gives the single byte 01.
    util.getSignerNSerialNumber(list, &issuer, &serial);
    EXPECT_EQ(issuer, ByteArray("cn=root,"));
    EXPECT_EQ(serial, test::hexArray("01"));
    EXPECT_FAILURE(DeviceErrorException, 7733, "서명 생성자 정보를 읽을 수 없습니다.",
                   util.getSignerNSerialNumber(ByteArray("no list"), &issuer, &serial));
}

TEST(DistributionList, EntriesAndTheAttachedDevices) {
    makeAuthority("root");
    CryptokiUtil util;
    const ByteArray list = distributionList("root");
    // Reading the same list twice gives 2 both times and not 4, so a read replaces the entries of
    // the one before.
    EXPECT_EQ(util.readTokenListFromTokenDistributionData(list), 2);
    EXPECT_EQ(util.readTokenListFromTokenDistributionData(list), 2);
    const auto* first = util.getTokenDistributionInfo(0);
    ASSERT_NE(first, nullptr);
    // The id stands once in the list, at the token level, and is handed down to the driver entry.
    EXPECT_STREQ(first->getVendorProductID(), "VID_04E6&PID_5116");
    EXPECT_STREQ(first->getSetupURL(), "http://drivers.example/setup");
    EXPECT_STREQ(first->getModelName(), "Model A");
    EXPECT_TRUE(first->isSmartCard());
    const auto* second = util.getTokenDistributionInfo(1);
    // A dNSName gives no setup address.
    EXPECT_STREQ(second->getSetupURL(), "");
    EXPECT_FALSE(second->isSmartCard());

    EXPECT_EQ(util.getRegisteredUSBDeviceCount(), 0);
    // The list is read again after the count of 0, so the next count starts from freshly loaded
    // entries.
    util.readTokenListFromTokenDistributionData(list);
    // The device files hold lower-case digits and a newline, while the list says
    // VID_04E6&PID_5116, so the match has to ignore both differences. Both entries share this id,
    // yet the count is 1 and index 0 is the version 1.2 entry, whose systems include Linux.
    test::writeFile(test::home() / "sys/bus/usb/devices/1-1/idVendor", "04e6\n");
    test::writeFile(test::home() / "sys/bus/usb/devices/1-1/idProduct", "5116\n");
    EXPECT_EQ(util.getRegisteredUSBDeviceCount(), 1);
    EXPECT_STREQ(util.getTokenDistributionInfo(0)->getVersionString(), "1.2");
    EXPECT_FAILURE(PKIException, 7733, "보안토큰 위치 정보 파일을 읽을 수 없습니다.",
                   util.readTokenListFromTokenDistributionData(ByteArray("no list")));
}

TEST(DistributionList, TheRootIsCheckedByItsIssuerAndSerialText) {
    makeAuthority("root");
    CryptokiUtil util;
    const ByteArray issuer("cn=root,");
    const ByteArray serial("0x1234");
    EXPECT_FAILURE(DeviceErrorException, 7739, "최상위인증기관 인증서가 설정되지 않았습니다.",
                   util.verifyKISA3280RootCACertificate(issuer, serial));
    // Setting the path succeeds for a file that exists but holds no certificate, and the decoding
    // error appears at verification. A missing file, as at the end of this test, is already
    // refused by the setter.
    test::writeFile("broken.der", "no certificate");
    util.setKISA3280RootCACertificateFilePath("broken.der");
    EXPECT_FAILURE(DeviceErrorException, 7739, "최상위인증기관 인증서 파일을 읽을 수 없습니다.",
                   util.verifyKISA3280RootCACertificate(issuer, serial));

    util.setKISA3280RootCACertificateFilePath("root.der");
    util.verifyKISA3280RootCACertificate(issuer, serial);
    // Each pair is one small step from the accepted text: the trailing comma missing, the 0x
    // prefix missing, and a capital R in the name. The comparison is thus exact on both values.
    for (const auto& [otherIssuer, otherSerial] :
         {std::pair{"cn=root", "0x1234"}, {"cn=root,", "1234"}, {"cn=Root,", "0x1234"}}) {
        EXPECT_FAILURE(
            DeviceErrorException, 7739, "잘못된 최상위인증기관 인증서입니다.",
            util.verifyKISA3280RootCACertificate(ByteArray(otherIssuer), ByteArray(otherSerial)))
            << otherIssuer << ' ' << otherSerial;
    }
    EXPECT_FAILURE(PKIException, 7739, "최상위 인증기간 인증서를 읽을 수 없습니다.",
                   util.setKISA3280RootCACertificateFilePath("absent.der"));
}

TEST(DistributionList, ADownloadedListMustBeSignedByTheRoot) {
    makeAuthority("root");
    makeAuthority("foreign");
    test::writeFile("served/foreign.der", distributionList("foreign").view());
    test::writeFile("served/list.der", distributionList("root").view());
    test::PracticeProcess server("tests.pkitoolkit.tokens.file_server", test::home() / "served");
    // The port is the first line the server prints, so the address can be built only once the
    // server has started.
    const std::string base = "http://127.0.0.1:" + server.readLine() + "/";
    CryptokiUtil util;
    util.setKISA3280RootCACertificate(test::fileArray("root.der"));

    util.downloadTokenDistributionFile((base + "list.der").c_str(), "list.copy");
    EXPECT_EQ(test::fileArray("list.copy"), test::fileArray("served/list.der"));
    // The foreign file downloads without trouble and fails at its signature. The download reports
    // this as a DeviceErrorException, where direct verification throws a PKIException with the
    // same code 7735.
    EXPECT_FAILURE(DeviceErrorException, 7735,
                   "구동프로그램 위치정보 파일 서명 검증에 실패하였습니다.",
                   util.downloadTokenDistributionFile((base + "foreign.der").c_str(), "list.copy"));
    // A file the server does not have and a port where no server is expected must both end in the
    // same download error, 7734.
    for (const std::string& address : {base + "absent.der", std::string("http://127.0.0.1:1/")}) {
        EXPECT_FAILURE(DeviceErrorException, 7734,
                       "구동 프로그램 위치 정보 파일 다운로드에 실패하였습니다.",
                       util.downloadTokenDistributionFile(address.c_str(), "list.copy"))
            << address;
    }
}

}  // namespace
