// Names and extensions: texts of what OpenSSL wrote, and encodings worked out by hand.
#include <gtest/gtest.h>

#include "pkitoolkit/src/x509/extensions/authority_info_access.h"
#include "pkitoolkit/src/x509/extensions/constraints.h"
#include "pkitoolkit/src/x509/extensions/distribution_points.h"
#include "pkitoolkit/src/x509/extensions/extended_key_usage.h"
#include "pkitoolkit/src/x509/extensions/key_identifiers.h"
#include "pkitoolkit/src/x509/extensions/policies.h"
#include "tests/pkitoolkit/x509/samples.h"

namespace {

using QMPKI::X509Certificate;
using test::certificateOf;
using test::hexArray;
using test::selfSigned;

// Checks names and extensions in both directions: texts made from certificates that OpenSSL wrote,
// and octets made from objects filled through their setters. Names are also built from raw DER
// values, which allows string types and contents that a certificate tool would hardly write.
// valueOf compares what lies inside the extension, without its OID and critical mark, and needs an
// object for which toExtension gives a result other than null. Spaces in the expected hexadecimal
// text part the nested elements.
ByteArray valueOf(BasicExtension& extension) {
    return ByteArray(extension.toExtension()->get_extnValue().bytes());
}

PKIGeneralName uri(const char* text) {
    PKIGeneralName name;
    name.setGeneralName(UNIFORM_RESOURCE_IDENTIFIER, text);
    return name;
}

// Each value is a whole DER element with its tag and length, and goes unchecked into an RDN of its
// own.
QMPKI::Name nameOfCommonNames(std::initializer_list<std::string_view> hexValues) {
    QMPKI::RDNSequence rdns;
    for (const std::string_view value : hexValues) {
        rdns.push_back({{"2.5.4.3", OssOpen(test::hex(value))}});
    }
    QMPKI::Name name;
    name.set_rdnSequence(rdns);
    return name;
}

TEST(Names, TheDnTextHasFourTypesInAFixedOrder) {
    // Common name comes first and country last, whatever the order in the certificate, and
    // repeated units run from last to first. Locality and e-mail address are left out, and a comma
    // within a value is not escaped. The text ends in a comma unless a country closes it.
    for (const auto& [subject, text] : {std::pair{"/CN=X/C=KR/O=A, B", "cn=X,o=A, B,c=KR"},
                                        {"/OU=A/OU=B/CN=X", "cn=X,ou=B,ou=A,"},
                                        {"/C=KR/L=Seoul/emailAddress=a@b.kr", "c=KR"}}) {
        EXPECT_STREQ(certificateOf(selfSigned(subject)).getSubjectDN(), text);
    }
}

TEST(Names, EveryKindOfStringGivesTheSameLocalText) {
    // The one character is U+AC00, as UTF-8, as its EUC-KR code B0A1 under two tags, and in two
    // and four octets.
    for (const char* value : {"0C03EAB080", "1302B0A1", "1402B0A1", "1E02AC00", "1C040000AC00"}) {
        EXPECT_EQ(PKIName::textOf(nameOfCommonNames({value})), "cn=가,"_ko) << value;
    }
    // The zero octet between A and B becomes a question mark; kept as it is, it would end a C
    // string after A.
    EXPECT_EQ(PKIName::textOf(nameOfCommonNames({"0C03410042"})), "cn=A?B,");
    EXPECT_FAILURE(ASN1DecodingException, 2001, "", PKIName::textOf(nameOfCommonNames({"0500"})));
}

TEST(Names, ATextIsCutToItsBufferBetweenCharacters) {
    const QMPKI::Name name = nameOfCommonNames({"0C06EAB080EAB080"});
    // The whole text, cn= with two characters of two octets and a comma, takes 8 octets. Beside
    // the closing null there is room for 6, which would split the second character, so the text
    // stops at 5.
    char buffer[7];

    EXPECT_EQ(PKIName::parseName(&name, buffer, sizeof buffer), 5);
    EXPECT_EQ(buffer, "cn=가"_ko);
}

TEST(Names, DirectoryStringsAndGeneralNamesAreBuiltFromLocalText) {
    DirectoryString string;
    string.setValue(UTF8STRING_CHOSEN, ByteArray("가"_ko));
    EXPECT_STREQ(string.constData(), "가");
    ByteArray text;
    EXPECT_EQ(DirectoryString::parseDirectoryString(string.getDirectoryString(), &text), 4);
    EXPECT_EQ(text.text(), "가"_ko);

    EXPECT_STREQ(uri("a:b").toString(), "GeneralName Type=7GeneralName Value=a:b\n");
    PKIGeneralName name;
    // For this kind only the type is kept; the text given is dropped.
    name.setGeneralName(DIRECTORY_NAME, "cn=unused");
    EXPECT_EQ(name.getGeneralName(&text), DIRECTORY_NAME);
    EXPECT_TRUE(text.isEmpty());
}

TEST(Extensions, DecodedOnesDescribeThemselves) {
    // Longer than the 200 characters that RFC 5280 allows, to show that the text is neither
    // refused nor cut.
    const std::string longNotice(250, 'n');
    const X509Certificate certificate = certificateOf(selfSigned(
        "/C=KR/CN=CA",
        "authorityKeyIdentifier=issuer:always\n"
        "crlDistributionPoints=two,relative\n"
        "authorityInfoAccess=OCSP;URI:http://ocsp,caIssuers;RID:1.2.3\n"
        "policyConstraints=requireExplicitPolicy:3,inhibitPolicyMapping:0\n"
        "certificatePolicies=@policy,1.2.4\n"
        "[two]\nfullname=URI:ldap://a,URI:http://b\n[relative]\nrelativename=rdn\n[rdn]\nCN=x\n"
        "[policy]\npolicyIdentifier=1.2.3\nCPS.1=http://"
        "cps\nuserNotice.1=@both\nuserNotice.2=@ref\n"
        "[both]\norganization=Hidden\nnoticeNumbers=1\nexplicitText=" +
            longNotice +
            "\n"
            "[ref]\norganization=Org\nnoticeNumbers=1\n",
        "-set_serial 5"));

    // KeyID stays empty because the certificate was asked for issuer and serial number only.
    EXPECT_STREQ(certificate.getAuthorityKeyId()->toString(),
                 "\n\tKeyID=\n\tCertificateIssuer=\n\t\ttype=DIRECTORY_NAME"
                 "\n\t\tValue=cn=CA,c=KR\n\tCertificateSerial=0x05");
    EXPECT_EQ(certificate.getAuthorityKeyId()->getAuthorityCertIssuer(1), nullptr);
    // Only the first of a point's full names is shown, and a relative name gives just its label.
    EXPECT_STREQ(certificate.getCRLDistributionPoint()->toString(),
                 "Distribution Point Name:\n\tFull Name:\n\t\tType=UNIFORM_RESOURCE_IDENTIFIER"
                 "\n\t\tValue=ldap://aDistribution Point Name:\r\tnameRelativeToCRLIssuer:");
    AuthorityInfoAccess* access = certificate.getAuthorityInfoAccess();
    EXPECT_STREQ(access->toString(),
                 "\n\tgetAccessMethod=1.3.6.1.5.5.7.48.1\n\tgetAccessLocation=http://ocsp\n");
    // Entry 1 exists, but its location is a registered ID and gives no text. Entry 2 is past the
    // end and gives an empty text too, not null.
    EXPECT_STREQ(access->getAccessLocation(1), "");
    EXPECT_STREQ(access->getAccessMethod(2), "");
    // The 0 must appear, as it is a set value and not a missing one.
    EXPECT_STREQ(certificate.getPolicyConstraints()->toString(),
                 "\nPolicyConstraints=\n\tinhibitPolicyMapping=0\n\trequireExplicitPolicy=3");
    // A notice with an explicit text shows that alone, so Hidden does not appear; the organization
    // is shown only where there is no such text.
    EXPECT_EQ(certificate.getCertificatePolicies()->toString(),
              "PolicyInformation\n\tPolicyIdentifier=1.2.3\n\tPolicyQualifiers"
              "\n\t\tCPSURI=http://cps\n\t\tUserNotice=\n\t\t\texplicitText=" +
                  longNotice +
                  "\n\t\tUserNotice=\n\t\t\torgaization=Org"
                  "PolicyInformation\n\tPolicyIdentifier=1.2.4\n\tPolicyQualifiers");
    EXPECT_EQ(certificate.getCertificatePolicies()->getCertficatePolicy(-1), nullptr);
}

TEST(Extensions, PolicyQualifiersAndNoticeNumbersAreEncodedInReverse) {
    const int numbers[] = {1, 2};
    PKIPolicyQualifierInfo qualifiers;
    // Each of the three setters adds a qualifier of its own, so the explicit text and the notice
    // reference end up in two separate user notices.
    qualifiers.setCPSUri("u");
    qualifiers.setexplicitText("가"_ko.c_str(), DISPLAYTEXT_BMPSTRING_CHOSEN);
    qualifiers.setNoticeReference("o", DISPLAYTEXT_IA5STRING_CHOSEN, numbers, 2);
    PKIPolicyInformation policy;
    policy.addPolicyInformation("1.2.3", &qualifiers);
    CertificatePolicy policies(true);
    policies.addCertficatePolicy(policy);

    // The last qualifier set, the notice reference, comes first and the CPS address last. The
    // notice numbers 1, 2 are turned round as well, to 020102 020101.
    EXPECT_EQ(valueOf(policies),
              hexArray("3044 3042 06022A03 303C"
                       "3019 06082B06010505070202 300D 300B 16016F 3006020102020101"
                       "3010 06082B06010505070202 3004 1E02AC00"
                       "300D 06082B06010505070201 160175"));
    // A policy that was added is encoded but not counted here. To read it back, the raw value is
    // decoded into another object below.
    EXPECT_EQ(policies.getCertficatePolicyCount(), 0);
    EXPECT_STREQ(policies.getExtensionOID(), "2.5.29.32");
    EXPECT_TRUE(policies.toExtension()->critical_or_default());
    EXPECT_EQ(CertificatePolicy(policies.getCertificatePoliciesRaw(), false)
                  .getCertficatePolicy(0)
                  ->getPolicyQualifierInfo(1)
                  ->getexplicitText(),
              "가"_ko);
    // Without a policy there is nothing valid to encode, and toExtension throws.
    policies.clear();
    EXPECT_FAILURE(ASN1EncodingException, 2002, "CertificatePolicy::toExtension \nASN1 Error",
                   policies.toExtension());
}

TEST(Extensions, LocationsAreEncodedInReverse) {
    const PKIGeneralName a = uri("a");
    const PKIGeneralName b = uri("b");
    PKIDistributionPoint point;
    CRLDistributionPoint points(false);
    AuthorityInfoAccess access(false);

    for (const PKIGeneralName* name : {&a, &b}) {
        // The same point is used twice, and its names add up: it holds a when first added, then b
        // and a. The first added point still has a alone, so later changes to the point do not
        // reach it.
        point.setDistributionPoint_FullName(name);
        points.addDistributionPoint(&point);
        // Null for the method stands for OCSP, 1.3.6.1.5.5.7.48.1.
        access.addAccessDescription(name, name == &a ? nullptr : "1.2.3");
    }

    EXPECT_EQ(valueOf(points), hexArray("3015 300A A008 A006 860162 860161 3007 A005 A003 860161"));
    EXPECT_EQ(valueOf(access),
              hexArray("3018 3007 06022A03 860162 300D 06082B06010505073001 860161"));
}

TEST(Extensions, ConstraintsAndKeyIdentifiersEncodeWhatIsSet) {
    PKIBasicConstraints basic(false);
    // A path length that was never set is encoded as 0, whereas CA=false is the default and DER
    // leaves it out. Setting -1 removes the path length.
    EXPECT_EQ(valueOf(basic), hexArray("3003 020100"));
    basic.setCA(true);
    basic.setPathLenConstraint(-1);
    EXPECT_EQ(valueOf(basic), hexArray("3003 0101FF"));
    EXPECT_STREQ(basic.toString(), "BasicConstraints\n\tCA=1\n\tpathLenConstraint=-1\n");

    PKIPolicyConstraints policy(false);
    policy.setInhibitPolicyMapping(2);
    EXPECT_EQ(valueOf(policy), hexArray("3003 810102"));
    // An unset value reads as -1 in an unsigned type.
    EXPECT_EQ(policy.getRequireExplicitPolicy(), 4294967295U);

    AuthorityKeyId authority(true);
    authority.setKeyIdentifier("k");
    authority.setAuthorityCertSerialNumber("0x80");
    // The copy must hold its own data and critical mark, for the original is cleared before the
    // copy is encoded. 0x80 gets a leading zero octet, without which it would be negative.
    AuthorityKeyId copy = authority;
    authority.clear();
    EXPECT_EQ(valueOf(copy), hexArray("3007 80016B 82020080"));
    EXPECT_THAT(copy.toString(), testing::StartsWith("\n\tKeyID=6B\n"));
    EXPECT_TRUE(copy.isCritical());
    EXPECT_STREQ(authority.toString(),
                 "\n\tKeyID=\n\tCertificateIssuer=\n\t\ttype=\n\t\tValue=\n\tCertificateSerial=");
}

TEST(Extensions, ExtendedKeyUsageTellsNoListFromAnEmptyOne) {
    ExtendedKeyUsage purposes(true);
    purposes.addExtendedKeyUsage(kPurposeServerAuth);
    purposes.addExtendedKeyUsage(kPurposeKisaHsm);
    // No purpose has this number, so nothing is added: the text below has two purposes, the last
    // added first, and index 2 gives null.
    purposes.addExtendedKeyUsage(static_cast<EXTENDED_KEY_USAGE_en>(8));
    EXPECT_STREQ(purposes.getExtendedKeyUsage(), "1.2.410.200004.10.1.2,1.3.6.1.5.5.7.3.1,");
    EXPECT_TRUE(purposes.hasExtendedKeyUsage(kPurposeServerAuth));
    EXPECT_EQ(purposes.getExtendedKeyUsage(2), nullptr);

    const EncodedBuffer garbage(platform::asBytes("garbage"));
    // A value that cannot be decoded leaves no list at all, unlike a new object, whose list is
    // empty. Adding by number then has no effect, while adding by OID text starts a list. The
    // result holds 1.2.3 alone, so the purposes added earlier are gone.
    purposes.set(&garbage);
    purposes.addExtendedKeyUsage(kPurposeServerAuth);
    EXPECT_EQ(purposes.toExtension(), nullptr);
    purposes.addExtendedKeyUsage("1.2.3");
    EXPECT_EQ(valueOf(purposes), hexArray("3004 06022A03"));
}

}  // namespace
