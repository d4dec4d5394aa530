#include "pkitoolkit/src/util/util.h"

#include <QMap>
#include <QString>
#include <memory>

#include "cryptomodule/api/records.h"
#include "pkitoolkit/src/asn1/modules/x509.h"
#include "pkitoolkit/src/util/der.h"
#include "pkitoolkit/src/util/status_info.h"
#include "tests/pkitoolkit/expect_failure.h"
#include "tests/support/command.h"

namespace {

using test::hexArray;

OssHugeInt hugeInt(std::string_view digits) {
    return OssHugeInt(test::hex(digits));
}

ByteArray nameDer(const std::string& dn, const NameType* types = nullptr) {
    QMPKI::Name name;
    Util::createName(dn.c_str(), &name, types);
    return pkitoolkit::encodeDer<QMPKI::Name_PDU>(pkitoolkit::Logger::root(), name);
}

TEST(AlgorithmTable, FindsRowsAndTheirDigests) {
    OssEncOID oid;
    EXPECT_EQ(Util::find_algorithm_info_by_name("sha256WithRSAEncryption", &oid)->type, 1004);
    EXPECT_EQ(Util::find_algorithm_info_by_name("SHA256WITHRSAENCRYPTION", &oid), nullptr);
    EXPECT_EQ(oid.getDotValNotation(), "1.2.840.113549.1.1.11");
    EXPECT_EQ(Util::getHashAlgorithm(kAlgSha256WithRsa), nullptr);

    for (const auto& [given, digest] :
         {std::pair{"1.2.840.113549.1.1.12", "2.16.840.1.101.3.4.2.2"},
          {"1.3.14.3.2.26", "1.3.14.3.2.26"},
          {"1.2.410.200004.1.20", "1.2.410.200004.1.2"},
          {"1.2.840.10045.4.3.2", ""},
          {"1.2.840.113549.1.5.10", ""}}) {
        ByteArray found;
        Util::getHashAlgorithm(given, &found);
        EXPECT_EQ(found.text(), digest) << given;
    }
}

TEST(BigIntegers, KeepTheSignByteAndWholeWords) {
    OssHugeInt value;
    EXPECT_EQ(Util::HexStringToHugeInt("0x80", &value), 2);
    ByteArray out;
    Util::HugeIntToHexString(&value, &out);
    EXPECT_EQ(out.text(), "0x0080");
    Util::HugeIntToByteArray(&value, &out);
    EXPECT_EQ(out, hexArray("80"));

    const ByteArray fiveBytes("0102030405");
    Util::HexStringToHugeInt(&fiveBytes, &value);
    EXPECT_EQ(value, hugeInt("00000001 02030405"));
    Util::RefineHugeIntforECC(value, 41);
    EXPECT_EQ(value, hugeInt("0001 02030405"));

    Util::HexStringToDecimalString(&fiveBytes, &out);
    EXPECT_EQ(out.text(), "4328719365");
    Util::DecimalStringToHexString(&out, &out);
    EXPECT_EQ(out.text(), "0x0000000102030405");
}

TEST(BigIntegers, ValueBeyondTheModulesRecordHasOnlyAText) {
    const OssHugeInt value(platform::Bytes(1025, 0x11));
    _KLongInteger record{};
    EXPECT_FAILURE(InvalidParameterException, 1009, "Parameter is invalid Error",
                   Util::HugeIntToLongInt(&record, &value));
    ByteArray text;
    Util::HugeIntToHexString(&value, &text);
    EXPECT_EQ(text.text(), "0x" + std::string(2050, '1'));
}

TEST(Conversions, WritesDerLengths) {
    for (const auto& [length, octets] :
         {std::pair{0UL, "00"}, {127, "7f"}, {128, "8180"}, {256, "820100"}}) {
        unsigned char out[9];
        const auto count = static_cast<unsigned>(Util::LongToASN1Length(length, out));
        EXPECT_EQ(ByteArray(out, count), hexArray(octets));
    }
}

TEST(Conversions, BmpStringIsBigEndianAndHasNoHanja) {
    unsigned short* units = nullptr;
    int length = 0;
    Util::ByteArrayToBMPString("漢"_ko.c_str(), &units, &length);
    EXPECT_EQ(units, nullptr);
    Util::ByteArrayToBMPString("A가€"_ko.c_str(), &units, &length);
    const std::unique_ptr<unsigned short[]> owner(units);
    EXPECT_EQ(ByteArray(reinterpret_cast<char*>(units), length), hexArray("0041 ac00 0000"));
}

TEST(Conversions, ReadsAddressesWithLeadingZeros) {
    unsigned char address[16];
    ASSERT_EQ(Util::inet_pton4("010.0.00.100", address), 1);
    EXPECT_EQ(ByteArray(address, 4), hexArray("0a000064"));
    for (const char* text : {"1.2.3", "1.2.3.4.5", "1.2.3.256"}) {
        EXPECT_EQ(Util::inet_pton4(text, address), 0) << text;
    }
    char text[40];
    ASSERT_EQ(Util::inet_pton6("2001:000DB8:0:0:1:0:0:1", address), 1);
    EXPECT_STREQ(Util::inet_ntop6(address, text, sizeof text), "2001:db8::1:0:0:1");
    EXPECT_EQ(Util::IPv4ToIPv6(QString("192.0.2.1")), "::ffff:192.0.2.1");
}

TEST(StatusInfo, EncodesItsStringsInUtf8AndOneFailureBit) {
    QMPKIStatusInfo info;
    info.setStatus(2);
    info.setStatusString("가"_ko.c_str(), false);
    info.setStatusString("", true);
    info.setFailureInfo(QMPKI::timeNotAvailable);
    EXPECT_FAILURE(InvalidParameterException, 1009, "PKIFailuerInfo의 상수(-1)",
                   info.setFailureInfo(-1));
    EXPECT_FAILURE(InvalidParameterException, 1009, "(32)", info.setFailureInfo(32));

    info.encodeFile("out/status.der", false);
    EXPECT_EQ(test::fileArray("out/status.der"),
              hexArray("3011 020102 3007 0c03eab080 0c00 0303010002"));
    EXPECT_STREQ(Util::getPKIFailureInfoMsg(info.getFailureInfo()),
                 "the TSA's time source is not available");
    EXPECT_EQ(Util::makePKIStatusInfoString(*info.getPKIStatusInfo()),
              "가\nrejection: CA 서버에서 요청을 처리할 수 없습니다.");
    info.clearStatusString();
    EXPECT_EQ(info.getStatusString(), nullptr);
}

TEST(CreateName, IsTheNameThatOpensslBuildsInTheFixedOrder) {
    test::openssl(
        "req -new -utf8 -newkey ed25519 -nodes -keyout key.pem -outform DER -out request.der "
        "-subj '/C=KR/O=기관/OU=C/OU= B/CN=a=b/emailAddress=x@y.kr'");
    const ByteArray name = nameDer("cn=a=b, O U = B,e=x@y.kr,l=Seoul,ou=C,bare,o=기관,c=KR"_ko);
    EXPECT_THAT(test::readText("request.der"), testing::HasSubstr(name.text()));
}

TEST(CreateName, FollowsTheTableAndRefusesASecondCountry) {
    NameType types[8]{};
    types[1] = {1, NameType::kPrintable};
    EXPECT_EQ(nameDer("CN=A", types), hexArray("300c 310a 3008 0603550403 130141"));
    EXPECT_EQ(nameDer(""), hexArray("3000"));
    EXPECT_FAILURE(InvalidParameterException, 1009, "CountryName", nameDer("c=KR,c=US"));
    EXPECT_FAILURE(InvalidParameterException, 1009, "EMail", nameDer("e=a,e=b"));
}

TEST(PasswordStrength, NamesTheFirstRuleBroken) {
    EXPECT_EQ(Util::checkPasswordStrength("abcdef123!"), "");
    for (const auto& [password, rule] : {std::pair{"", "입력하십시오"},
                                         {"a|b\"", "특수문자 \" 는"},
                                         {"ab ", "공백문자"},
                                         {"abcde123!", "10자리"},
                                         {"가가가abc123!", "3번 이상"},
                                         {"abcdefghi!", "모두 포함"},
                                         {"abcdef123+", "모두 포함"}}) {
        EXPECT_THAT(Util::checkPasswordStrength(password).toStdString(), testing::HasSubstr(rule));
    }
}

TEST(PolicyNames, KeysGetPointsForBlanks) {
    QMap<QString, QString> names;
    Util::parseCertPoliciesToMap("1 2 3:a b:c|1 4", &names);
    EXPECT_TRUE(names == (QMap<QString, QString>{{"1.2.3", "a b:c"}, {"1.4", "1 4"}}));
}

}  // namespace
