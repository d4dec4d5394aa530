/*
 * Checks how the toolkit reads certificates: as single fields, as one display text, and as proof
 * of a holder's identity number. A certificate is first loaded into the context, and the field
 * readers then answer from there, while the display is handed the certificate itself. The openssl
 * command makes the certificates and gives the second opinion on their contents. Damaged input is
 * run through the same readers, which must answer with the expected codes and never with a
 * signature that still verifies.
 */
#include "keystead/cltk/cert.h"

#include <climits>
#include <set>

#include "keystead/cltk/util.h"
#include "tests/keystead/offline/toolkit.h"

namespace test::offline {
namespace {

using Getter = int (*)(CLTK_API_CTX*, int, char*);

// These share one signature, so a single loop can run them over any certificate. A reader added
// here is also tried on the system roots and on damaged certificates.
constexpr Getter kTextGetters[] = {
    CLTK_CERT_GetSerialNum,      CLTK_CERT_GetSignatureAlgorithm,  CLTK_CERT_GetIssuerName,
    CLTK_CERT_GetSubjectName,    CLTK_CERT_GetSignature,           CLTK_CERT_GetKeyUsage,
    CLTK_CERT_GetExtKeyUsage,    CLTK_CERT_GetBasicConstraints,    CLTK_CERT_GetPolicyConstraints,
    CLTK_CERT_GetCertPolicy,     CLTK_CERT_GetCertPolicy_PolicyID, CLTK_CERT_GetIssuerAltName,
    CLTK_CERT_GetSubjectAltName, CLTK_CERT_GetAuthKeyID,           CLTK_CERT_GetSubKeyID,
    CLTK_CERT_GetCRLDP,          CLTK_CERT_GetCRLDP_URL,           CLTK_CERT_GetAIA};

// The expected texts of the field and display tests repeat these values, so a change here needs
// one there. Two extensions are raw DER, and the tests spell out what they must read as. There is
// no issuerAltName, because the test of absent extensions relies on its missing.
constexpr const char* kRichConfiguration = R"([req]
distinguished_name=dn
x509_extensions=extensions
[dn]
[extensions]
subjectKeyIdentifier=0a0b
authorityKeyIdentifier=DER:301f80020a0ba114a4123010310e300c06035504030c05726f6f743182030080ff
keyUsage=digitalSignature,nonRepudiation
extendedKeyUsage=clientAuth,1.2.410.200004.10.1.2,1.2.3
basicConstraints=CA:TRUE,pathlen:2
subjectAltName=email:a@b.kr,DNS:b.kr,IP:10.0.0.1,RID:1.2.4
crlDistributionPoints=URI:ldap://a/1,URI:http://b/2
authorityInfoAccess=OCSP;URI:http://ocsp
certificatePolicies=@policy,2.5.29.32.0
policyConstraints=requireExplicitPolicy:1
policyMappings=1.2.5:1.2.6
nameConstraints=permitted;DNS:kr
inhibitAnyPolicy=4
1.3.36.8.3.2=DER:300da10413024b52a3058203612e62
[policy]
policyIdentifier=1.2.410.1
CPS=http://cps
userNotice=@notice
[notice]
explicitText=UTF8:hello
)";

class Certificates : public Toolkit {
protected:
    Holder loadRich() {
        writeFile("rich.cnf", kRichConfiguration);
        // DER puts a zero byte before a number whose top bit is set, so the serial 80ff reads as
        // 0080ff. The option lets OU and L share one part of the name.
        Holder holder = makeHolder("rich",
                                   "-config rich.cnf -set_serial 0x80ff -multivalue-rdn "
                                   "-subj '/C=KR/ST=Seoul/O=A, Inc./OU=x+L=y/CN=홍길동'");
        EXPECT_EQ(CLTK_CERT_Load(ctx, Input(holder.certificate)), 0);
        return holder;
    }

    std::string field(Getter getter) {
        char buffer[8192] = {};
        EXPECT_EQ(getter(ctx, sizeof buffer, buffer), 0) << errorText();
        return platform::toUtf8(buffer);
    }

    // Runs every reader; returns the result of the display.
    int readEverything(const ByteString& certificate, const std::set<int>& allowed) {
        std::vector<char> buffer(1 << 16);
        const int size = static_cast<int>(buffer.size());
        char first[50];
        char second[50];
        // A braced list is evaluated from left to right, so the load comes before the readers that
        // depend on it. When it fails they still run, and the caller's set of allowed codes
        // decides what they may answer. The two short buffers are only scratch space.
        std::vector<int> results = {CLTK_CERT_Load(ctx, Input(certificate)),
                                    CLTK_CERT_GetValidity(ctx, first, second),
                                    CLTK_CERT_GetPubKey(ctx, first, size, buffer.data()),
                                    CLTK_CERT_GetPubKey_Info(ctx, first, second, &out)};
        for (const Getter getter : kTextGetters) {
            results.push_back(getter(ctx, size, buffer.data()));
        }
        EXPECT_THAT(results, testing::Each(testing::AnyOfArray(allowed.begin(), allowed.end())));
        return CLTK_UNI_ViewCert(ctx, Input(certificate), size, buffer.data());
    }

    std::string display(const ByteString& certificate) {
        char buffer[8192] = {};
        EXPECT_EQ(CLTK_UNI_ViewCert(ctx, Input(certificate), sizeof buffer, buffer), 0);
        return platform::toUtf8(buffer);
    }

    void expectAgreementWithOpenssl(const std::filesystem::path& file) {
        // Besides checking the file this loads it into the context, from which the fields below
        // are read. 1502 is allowed because a root need not carry every extension.
        ASSERT_EQ(readEverything(load(file), {0, 1502}), 0) << errorText();
        // openssl prints the dates in UTC; with the zone set to match, the toolkit's texts need
        // only a Z added.
        const ScopedVariable zone("TZ", "UTC");
        char from[20];
        char to[20];
        ASSERT_EQ(CLTK_CERT_GetValidity(ctx, from, to), 0);
        const std::string printed = openssl(
            "x509 -inform der -noout -serial -dates -dateopt iso_8601 "
            "-subject -nameopt RFC2253 -in " +
            quote(file));
        const std::string serial = field(CLTK_CERT_GetSerialNum);
        // The two sides differ in the case of hex digits and attribute names, so both are lowered
        // first.
        EXPECT_EQ(platform::toLower(printed),
                  platform::toLower("serial=" + serial + "\nnotBefore=" + from + "Z\nnotAfter=" +
                                    to + "Z\nsubject=" + field(CLTK_CERT_GetSubjectName) + "\n"));
    }
};

TEST_F(Certificates, FieldsReadAsTheirTexts) {
    loadRich();
    // The name runs backwards from how -subj gave it, from the common name to the country. ST
    // becomes s, and the comma inside the organisation is not escaped.
    const std::string dn = "cn=홍길동,l=y+ou=x,o=A, Inc.,s=Seoul,c=KR";
    const std::pair<Getter, std::string> cases[] = {
        {CLTK_CERT_GetSerialNum, "0080ff"},
        {CLTK_CERT_GetSubjectName, dn},
        {CLTK_CERT_GetSignatureAlgorithm, "sha256 With RSAEncryption"},
        {CLTK_CERT_GetKeyUsage, "digitalSignature, nonRepudiation"},
        {CLTK_CERT_GetExtKeyUsage, "id-kp-clientAuth\r\nid-kisa-HSM\r\n1 2 3"},
        {CLTK_CERT_GetBasicConstraints, "CA : TRUE, PathLenConstraint : 2"},
        {CLTK_CERT_GetSubKeyID, "0a0b"},
        {CLTK_CERT_GetAuthKeyID,
         "KeyID=0a0b\r\n인증서 발급자: \r\n디렉토리 주소:\r\n\tcn=root1"
         "\r\nCertificate SerialNumber=0080ff"},
        {CLTK_CERT_GetSubjectAltName,
         "RFC822 Name=a@b.kr\r\nDNS Name=b.kr\r\nIP Address=10.0.0.1\r\nRegistered ID=1 2 4"},
        {CLTK_CERT_GetCRLDP_URL, "ldap://a/1|http://b/2"},
        {CLTK_CERT_GetCertPolicy_PolicyID, "1 2 410 1, 2 5 29 32 0"},
        {CLTK_CERT_GetPolicyConstraints, "허용되지 않는 정책이 허용되는 인증경로 길이 : 1\r\n"},
        {CLTK_CERT_GetAIA,
         "[1]AuthorityInfoAccess :\r\n\tAccess Method = 온라인 인증서 상태 "
         "프로토콜(1.3.6.1.5.5.7.48.1)\r\n\tAlternative Name:\r\n\t\tURL=http://ocsp"},
    };
    for (const auto& [getter, expected] : cases) {
        EXPECT_EQ(field(getter), expected);
    }
    EXPECT_THAT(
        field(CLTK_CERT_GetCertPolicy),
        testing::AllOf(StartsWith("[1] Certificate Policy : \r\n\tPolicyIdentifier=1.2.410.1"),
                       HasSubstr("http://cps"), HasSubstr("Notice Text=hello"),
                       HasSubstr("PolicyIdentifier=모든 발급 정책")));
    char buffer[1024] = " ";
    ASSERT_EQ(CLTK_CERT_GetCertPolicy(ctx, sizeof buffer, buffer), 0);
    EXPECT_THAT(buffer, HasSubstr("PolicyIdentifier=1 2 410 1\r\n"));
}

TEST_F(Certificates, ShortBuffersAbsentExtensionsAndFailedLoadsHaveTheirCodes) {
    loadRich();
    char buffer[64] = "kept";
    // The six digits of 0080ff need a seventh byte for the closing zero, so 6 is refused here and
    // 7 accepted below.
    EXPECT_EQ(CLTK_CERT_GetSerialNum(ctx, 6, buffer), 1005);
    // The text has 32 characters, yet 35 bytes are demanded: that is each name with a separator of
    // two, 18 + 16, and the closing zero.
    EXPECT_EQ(CLTK_CERT_GetKeyUsage(ctx, 34, buffer), 1005);
    EXPECT_EQ(errorText(),
              "[CLTK_CERT_GetKeyUsage] pszKeyUsage에 할당된 메모리가 부족합니다. "
              "(필요한 메모리 크기 : 35)");
    EXPECT_STREQ(buffer, "kept");
    EXPECT_EQ(CLTK_CERT_GetSerialNum(ctx, 7, buffer), 0);
    EXPECT_EQ(CLTK_CERT_GetIssuerAltName(ctx, sizeof buffer, buffer), 1502);
    // A failed load also drops the certificate loaded before it, so the next reader finds none and
    // answers 1501 without getting to its null pointer.
    EXPECT_EQ(CLTK_CERT_Load(ctx, text("garbage")), 1500);
    EXPECT_THAT(errorText(), StartsWith("[CLTK_CERT_Load] 잘못된 인증서 형식입니다. <kitlib> "));
    EXPECT_EQ(CLTK_CERT_GetVersion(ctx, nullptr), 1501);
    // The display works although nothing is loaded now, and it has its own code for a short
    // buffer.
    EXPECT_EQ(CLTK_UNI_ViewCert(ctx, Input(load("rich.crt")), sizeof buffer, buffer), 7000);
}

TEST_F(Certificates, KeysAreSummarisedAndLateDatesDoNotWrap) {
    const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
        {"rsa:1024", "RSA", "1024 Bits", "RSA (1024 Bit)\r\n3081 8902 8181 00"},
        {"rsa:768", "RSA", "Unknown", "1 2 840 113549 1 1 1\r\n"},
        {"ec -pkeyopt ec_paramgen_curve:secp160r1", "ECC", "WTLS 7", "ecPublicKey (WTLS 7)\r\n04"},
    };
    for (const auto& [key, name, size, shown] : cases) {
        // 30000 days are about 82 years, which carries the end past January 2038, where seconds in
        // a 32-bit int run out. The check after the loop expects the largest int, not a negative
        // number; it reads the last certificate loaded.
        const Holder holder = makeHolder("a", "-days 30000 -newkey " + std::string(key));
        CLTK_CERT_Load(ctx, Input(holder.certificate));
        char nameField[50];
        char sizeField[20];
        ASSERT_EQ(CLTK_CERT_GetPubKey_Info(ctx, nameField, sizeField, &out), 0);
        EXPECT_STREQ(nameField, name);
        EXPECT_STREQ(sizeField, size);
        EXPECT_EQ(out.bytes(), ByteString(openssl("pkey -in a.pem -pubout -outform der")));
        EXPECT_THAT(display(holder.certificate), HasSubstr("[공개키]\r\n" + std::string(shown)));
    }
    int from = 0;
    int to = 0;
    ASSERT_EQ(CLTK_CERT_GetValidity_Time(ctx, &from, &to), 0);
    EXPECT_EQ(to, INT_MAX);
}

TEST_F(Certificates, DisplayShowsTheSectionsInOrder) {
    const std::string shown = display(loadRich().certificate);
    size_t position = 0;
    for (const char* part :
         {"[버전]\r\nV3\r\n[일련번호]\r\n0080ff\r\n[서명 알고리즘]",
          "[발급자]",
          "[유효기간 (시작)]",
          "년 ",
          "[유효기간 (끝)]",
          "[주체]",
          "[공개키]",
          " \r\n",
          "[기관 키 식별자]",
          "[주체 키 식별자]\r\n0a0b\r\n[주체 대체 이름]",
          "[CRL 배포지점]\r\n[1] CRL Distribution Point",
          "[키 사용]\r\nDigital Signature, Non Repudiation (c0)\r\n",
          "[기본 제한]\r\nSubject Type=CA, Path Length Constraint=2\r\n[이름 제한]",
          "PERMITTEDSUBTREES:\r\n\tDNS Name=kr",
          "[정책 제한]",
          "[확장 키 사용]",
          "[정책 매핑]",
          "[인증서 정책]",
          "[기관 정보 엑세스]",
          "[대리인]\r\nProcuration :\r\n\tCountry = KR\r\n\tThird Person = DNS Name=a.b\r\n",
          "[모든 정책 사용 제한]\r\n4\r\n"}) {
        // The search resumes at the last hit, so a section that is missing or has moved ahead of
        // its neighbour is not found.
        position = shown.find(part, position);
        ASSERT_NE(position, std::string::npos) << part << " in " << shown;
    }
}

TEST_F(Certificates, EverySystemRootIsReadable) {
    const std::string bundle = readText("/etc/ssl/certs/ca-certificates.crt");
    int count = 0;
    for (size_t at = bundle.find("-----BEGIN"); at != std::string::npos;
         at = bundle.find("-----BEGIN", at + 1), ++count) {
        Output der;
        // The text handed over runs to the end of the bundle, and the decoder takes the first
        // block in it.
        ASSERT_EQ(CLTK_PEM_Decode(ctx, text(std::string_view(bundle).substr(at)), &der), 0);
        EXPECT_EQ(readEverything(der.bytes(), {0, 1502}), 0) << count << errorText();
    }
    // Without this an empty bundle would pass.
    EXPECT_GT(count, 0);
}

TEST_F(Certificates, NationalRootsAgreeWithOpenssl) {
    SKIP_WITHOUT_SHARED_DATA();
    for (const char* name : {"kisa-rootca-1.der", "kisa-rootca-4.der"}) {
        const auto file = sharedData("national-roots") / name;
        expectAgreementWithOpenssl(file);
        const keystead::kit::Certificate root(load(file));
        // A root is signed with its own key.
        EXPECT_NO_THROW(root.verifySignature(root.publicKey()));
    }
}

TEST_F(Certificates, DamagedCertificatesGiveOnlyCertificateCodes) {
    const Holder holder = loadRich();
    forEachMisfit(holder.certificate, [&](const ByteString& bad) {
        // The load answers 1500, and the readers, left without a certificate, answer 1501.
        EXPECT_EQ(readEverything(bad, {1500, 1501}), 1500);
    });
    // The key comes from the undamaged certificate, so a flip inside the key of the copy cannot
    // change what the signature is checked against.
    const auto key = keystead::kit::Certificate(holder.certificate).publicKey();
    forEachFlip(holder.certificate, 1, [&](const ByteString& bad) {
        // One flipped bit may leave a certificate that still parses, so success is allowed for
        // reading. The signature must fail all the same, whether the constructor or the check
        // throws.
        EXPECT_THAT(readEverything(bad, {0, 1500, 1501, 1502}), testing::AnyOf(0, 1500, 7000));
        EXPECT_ANY_THROW(keystead::kit::Certificate(bad).verifySignature(key));
    });
}

TEST_F(Certificates, IdentityCheckAcceptsOnlyTheHoldersNumberAndRandom) {
    // The random begins and ends with a zero byte, so it survives only if it is carried by its
    // length and not as a C string.
    const std::string random = "00112233445566778899aabbccddeeff00112200";
    runPeer("identity_names 8001011234567 " + random + " names.hex");
    const Holder holder = makeHolder("a", "-addext subjectAltName=DER:" + readText("names.hex"));
    runPeer("add_random " + random + " a.key with_random.key");

    EXPECT_EQ(CLTK_VID_GetRandomFromPriKey(ctx, Input(holder.key), &out), 3500);
    EXPECT_EQ(CLTK_VID_GetRandomFromPriKey(ctx, Input(holder.certificate), &out), 2000);
    ASSERT_EQ(CLTK_VID_GetRandomFromPriKey(ctx, Input(load("with_random.key")), &out), 0);
    EXPECT_EQ(out.bytes(), fromHex(random));
    const Input certificate(holder.certificate);
    EXPECT_EQ(CLTK_VID_Verify(ctx, certificate, &out, "8001011234567"), 0);
    // Number, random and certificate must all fit together: a wrong last digit gives the same code
    // as a wrong random.
    EXPECT_EQ(CLTK_VID_Verify(ctx, certificate, &out, "8001011234568"), 3502);
    EXPECT_EQ(CLTK_VID_Verify(ctx, certificate, text("other"), "8001011234567"), 3502);
    // This certificate carries no identity to compare with, which has a code of its own.
    EXPECT_EQ(CLTK_VID_Verify(ctx, Input(makeHolder("b").certificate), &out, "1"), 3501);
}

}  // namespace
}  // namespace test::offline
