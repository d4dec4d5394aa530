// Reading certificates that others made.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <map>
#include <regex>
#include <sstream>
#include <vector>

#include "pkitoolkit/src/crypto/ecdsa_keys.h"
#include "pkitoolkit/src/crypto/signature.h"
#include "pkitoolkit/src/x509/extensions/authority_info_access.h"
#include "pkitoolkit/src/x509/extensions/distribution_points.h"
#include "pkitoolkit/src/x509/extensions/key_identifiers.h"
#include "pkitoolkit/src/x509/extensions/policies.h"
#include "tests/pkitoolkit/x509/samples.h"
#include "tests/support/locations.h"
#include "tests/support/time_bounds.h"

namespace {

using QMPKI::X509Certificate;
using test::certificateOf;
using test::selfSigned;
using testing::HasSubstr;

// The first group of the first match; empty without one.
std::string capture(const std::string& text, const char* pattern) {
    std::smatch match;
    // In these patterns a dot does not match a line break, so "(.*)" takes the rest of one line.
    // The empty result lets callers compare against a field that the certificate lacks.
    return std::regex_search(text, match, std::regex(pattern)) ? match[1].str() : "";
}

// The toolkit's form of a name that OpenSSL has printed as indented "TYPE=value" lines.
std::string dnOf(const std::string& lines) {
    std::map<std::string, std::string> parts;
    std::istringstream input(lines);
    // The type ends at the first equals sign and the value is the rest of the line, so a value may
    // contain equals signs itself.
    for (std::string type, value;
         std::getline(input >> std::ws, type, '=') && std::getline(input, value);) {
        // Each value goes in front of earlier ones of its type, because openssl prints the
        // broadest part first and the toolkit puts it last. The lines OU=x and OU=y become
        // "ou=y,ou=x,". C closes the name and gets no comma, so a name without C ends in one.
        parts[type].insert(0, platform::toLower(type) + "=" + value + (type == "C" ? "" : ","));
    }
    // Only these four types are compared, in this fixed order; other types in the name are
    // dropped.
    return platform::fromUtf8(parts["CN"] + parts["OU"] + parts["O"] + parts["C"]);
}

std::string without(std::string text, std::string_view characters) {
    std::erase_if(text, [&](char each) { return characters.find(each) != characters.npos; });
    return text;
}

void expectSameFields(const X509Certificate& ours, const std::string& theirs) {
    EXPECT_EQ(ours.getSubjectDN(), dnOf(capture(theirs, "subject=\n((?: +.*\n)*)")));
    EXPECT_EQ(ours.getIssuerName(), dnOf(capture(theirs, "issuer=\n((?: +.*\n)*)")));
    // The toolkit writes the encoded bytes, sign byte included, and openssl the bare number.
    // "0x00a1" becomes "A1" once the prefix and one leading 00 are removed.
    EXPECT_EQ(platform::toUpper(capture(ours.getSerialNumber(), "0x(?:00)?(.+)")),
              capture(theirs, "serial=(.*)"));
    EXPECT_EQ(ours.getNotBefore(), capture(theirs, "notBefore=(.*)Z"));
    EXPECT_EQ(ours.getNotAfter(), capture(theirs, "notAfter=(.*)Z"));
    EXPECT_EQ(std::to_string(ours.getVersion()), capture(theirs, "Version: (\\d)"));
    // openssl puts hyphens into the ECDSA names: "ecdsa-with-SHA384" and the toolkit's spelling
    // both end up as "ecdsawithsha384".
    EXPECT_EQ(platform::toLower(ours.getSignatureAlgorithm()),
              platform::toLower(without(capture(theirs, "Signature Algorithm: (.*)"), "-")));
}

void expectSameUsage(const X509Certificate& ours, const std::string& theirs) {
    int state = 0;
    ours.getKeyUsage(&state);
    EXPECT_EQ(state == kExtensionCritical, theirs.find("v3 Key Usage: critical") != theirs.npos);
    // openssl says "Certificate Sign" where the toolkit says "KeyCert Sign", so the word is
    // exchanged and blanks are ignored on both sides.
    EXPECT_EQ(without(ours.getKeyUsageString(), " "),
              without(std::regex_replace(capture(theirs, "v3 Key Usage:.*\n(.*)"),
                                         std::regex("Certificate"), "KeyCert"),
                      " "));
    bool ca = false;
    int pathLength = 0;
    EXPECT_EQ(ours.getBasicConstraints(&ca, &pathLength) == kExtensionCritical,
              theirs.find("Basic Constraints: critical") != theirs.npos);
    EXPECT_EQ(ca, theirs.find("CA:TRUE") != theirs.npos);
    // The leading "0" gives stoi something to read when no length is printed: "0" is 0 and "02" is
    // 2. A certificate without a length and one with length 0 therefore look alike here.
    EXPECT_EQ(pathLength, std::stoi("0" + capture(theirs, "pathlen:(\\d+)")));
}

void expectSameKeyIdentifiers(const X509Certificate& ours, const std::string& theirs) {
    // Both stay empty when the extension is absent, which matches the empty capture on the other
    // side.
    ByteArray own;
    ByteArray issuers;
    if (const auto* extension = ours.getSubjectKeyID()) {
        extension->getSubjectKeyIdentifier(&own);
    }
    if (const auto* extension = ours.getAuthorityKeyId()) {
        extension->getKeyIdentifier(&issuers);
    }
    EXPECT_EQ(own,
              test::hexArray(without(capture(theirs, "Subject Key Identifier:.*\n(.*)"), ":")));
    EXPECT_EQ(
        issuers,
        test::hexArray(without(
            capture(theirs, "Authority Key Identifier:.*\n +(?:keyid:)?([0-9A-F:]+)\n"), ":")));
}

void expectSameLists(const X509Certificate& ours, const std::string& theirs) {
    CertificatePolicy* policies = ours.getCertificatePolicies();
    // An ASSERT, because the loop below relies on the pointer agreeing with what openssl printed.
    ASSERT_EQ(policies != nullptr, theirs.find("Certificate Policies") != theirs.npos);
    for (int i = 0; policies != nullptr && i < policies->getCertficatePolicyCount(); ++i) {
        const std::string id = policies->getCertficatePolicy(i)->getPolicyIdentifier();
        // openssl prints the any-policy identifier by its name, not by its number.
        EXPECT_THAT(theirs, HasSubstr("Policy: " + (id == "2.5.29.32.0" ? "X509v3 Any" : id)));
    }
    EXPECT_EQ(ours.getCRLDistributionPointCount() > 0, theirs.find("Full Name") != theirs.npos);
    for (int i = 0; i < ours.getCRLDistributionPointCount(); ++i) {
        auto* name =
            ours.getCRLDistributionPoint()->getDistributionPoint(i)->getDistributionPoint_FullName(
                0);
        // The call returns the kind of name and fills in its text. Only URIs are compared; other
        // kinds are passed over.
        if (ByteArray url; name->getGeneralName(&url) == UNIFORM_RESOURCE_IDENTIFIER) {
            EXPECT_THAT(theirs, HasSubstr(std::string("URI:") + url.c_str()));
        }
    }
    AuthorityInfoAccess* access = ours.getAuthorityInfoAccess();
    // Only the first location is compared, with the line right under the heading. Without the
    // extension both sides are empty.
    EXPECT_EQ(access != nullptr ? access->getAccessLocation(0) : "",
              capture(theirs, "Information Access:.*\n.*URI:(.*)"));
}

void expectReadsAsInOpenssl(const ByteArray& der, const std::string& theirs) {
    X509Certificate ours;
    // The toolkit refuses a certificate that has no extensions at all, so for those the refusal is
    // the expected result.
    if (theirs.find("X509v3 extensions") == theirs.npos) {
        EXPECT_FAILURE(NullPointerException, 3002, "", ours.decode(der));
        return;
    }
    ours.decode(der);
    expectSameFields(ours, theirs);
    expectSameUsage(ours, theirs);
    expectSameKeyIdentifiers(ours, theirs);
    expectSameLists(ours, theirs);
    // Encoding again must give back the same bytes, so decoding may lose nothing.
    EXPECT_EQ(test::encoded(ours), der);
    if (theirs.find("WithRSAEncryption") != theirs.npos) {
        EXPECT_TRUE(ours.isSelfSignedCA());
    } else if (theirs.find("prime256v1") == theirs.npos) {  // The toolkit lacks that name.
        // An EC root is checked with a key object of its own type. isSelfSignedCA answers false
        // for it although the signature verifies under the certificate's own key.
        ECDSAPublicKey key;
        ours.getSubjectPublicKey(&key);
        EXPECT_TRUE(ours.verifySignature(&key));
        EXPECT_FALSE(ours.isSelfSignedCA());
    }
}

// Returns the number of files.
int expectRootsAgreeWithOpenssl(const std::filesystem::path& folder, const char* extension) {
    // The dates are compared as text and openssl prints them in UTC, so the process is put into
    // that zone as well. tzset makes the C library take up the changed variable.
    const test::ScopedVariable zone("TZ", "UTC");
    tzset();
    int count = 0;
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        if (file.path().extension() != extension) {
            continue;
        }
        SCOPED_TRACE(file.path());
        ++count;
        const std::string theirs = test::openssl(
            "x509 -in " + test::quote(file.path()) +
            " -out root.der -outform DER; openssl x509 -in root.der -noout -subject -issuer -serial"
            " -dates -dateopt iso_8601 -nameopt sep_multiline,utf8,sname -text"
            " -certopt no_sigdump");
        // An exception is recorded as a failure of this file, and the loop goes on to the next.
        EXPECT_NO_THROW(expectReadsAsInOpenssl(test::fileArray("root.der"), theirs));
    }
    // Callers check the count, since an empty or wrong folder would otherwise pass without a
    // single comparison.
    return count;
}

TEST(Certificate, TheSystemsRootsReadAsInOpenssl) {
    EXPECT_GT(expectRootsAgreeWithOpenssl("/usr/share/ca-certificates/mozilla", ".crt"), 50);
}

TEST(Certificate, TheNationalRootsReadAsInOpenssl) {
    SKIP_WITHOUT_SHARED_DATA();
    EXPECT_EQ(expectRootsAgreeWithOpenssl(test::sharedData("national-roots"), ".der"), 2);
}

// The DER of an element around `contents`.
ByteArray element(uint8_t tag, const ByteArray& contents) {
    // Collects the length bytes, highest first. Contents of 300 bytes give 01 2C, and the count of
    // these bytes goes in front as 82, making 82 01 2C. Below 128 bytes a single byte is used, and
    // for empty contents, where the loop adds nothing, it is 00.
    std::string length;
    for (size_t left = contents.size(); left > 0; left >>= 8) {
        length.insert(length.begin(), static_cast<char>(left & 0xFF));
    }
    if (contents.size() >= 0x80) {
        length.insert(length.begin(), static_cast<char>(0x80 | length.size()));
    } else {
        length.assign(1, static_cast<char>(contents.size()));
    }
    return ByteArray(std::string(1, static_cast<char>(tag)) + length) + contents;
}

// The elements inside the DER SEQUENCE `der`, each whole.
std::vector<ByteArray> fieldsOf(const ByteArray& der) {
    // Returns the length of the contents at `at` and sets `header` to the size of tag and length
    // together. For 30 82 01 2C that is 300 with a header of 4; for 30 05 it is 5 with a header of
    // 2. The tag must be a single byte.
    const auto size = [&](size_t at, size_t& header) {
        size_t length = der.at(at + 1);
        header = 2;
        if (length >= 0x80) {
            const size_t count = length & 0x7F;
            length = 0;
            for (size_t i = 0; i < count; ++i) {
                length = length << 8 | der.at(at + 2 + i);
            }
            header += count;
        }
        return length;
    };
    size_t header = 0;
    // Called only for the size of the outer header. The outer length is not used, so `der` must
    // end where its element ends.
    size(0, header);
    std::vector<ByteArray> fields;
    for (size_t at = header; at < der.size();) {
        const size_t length = size(at, header);
        fields.emplace_back(der.view().subspan(at, header + length));
        at += header + length;
    }
    return fields;
}

// Putting each part of a name in front of the others would take a minute for a million units.
TEST(Certificate, AWideNameBecomesTextInTimeThatGrowsWithItsLength) {
    // The three parts are the signed body, the signature algorithm and the signature. Only the
    // body is rebuilt, so the old signature no longer fits it, which decoding does not check.
    std::vector<ByteArray> parts = fieldsOf(selfSigned("/CN=wide"));
    std::vector<ByteArray> fields = fieldsOf(parts[0]);
    ByteArray units;
    for (int i = 0; i < 1'000'000; ++i) {
        // Each unit takes 12 bytes, a set with one attribute, so the subject grows to 12 million
        // bytes.
        units += test::hexArray("310a 3008 0603 55040b 0c01 61");  // "ou=a"
    }
    fields[5] =
        element(0x30, units);  // Behind the version, serial, algorithm, issuer and validity.
    ByteArray tbs;
    for (const ByteArray& field : fields) {
        tbs += field;
    }
    parts[0] = element(0x30, tbs);
    const X509Certificate certificate =
        certificateOf(element(0x30, parts[0] + parts[1] + parts[2]));

    // The clock starts after decoding, so only the making of the text is measured.
    const auto start = std::chrono::steady_clock::now();
    const std::string subject = certificate.getSubjectDN();
    EXPECT_LT(std::chrono::steady_clock::now() - start, test::timeBound(std::chrono::seconds(10)));
    // In full the text would be five million characters, five for each unit; it is cut at 1023.
    EXPECT_EQ(subject.size(), 1023U);
    EXPECT_EQ(subject.substr(0, 10), "ou=a,ou=a,");
}

TEST(Certificate, GivesItsPartsInDerAndPem) {
    const ByteArray der = selfSigned("/C=KR", "subjectKeyIdentifier=hash", "-set_serial 0xA1");
    const X509Certificate certificate = certificateOf(der);
    ByteArray out;

    EXPECT_STREQ(certificate.getSerialNumber(), "0x00a1");
    certificate.getSerialNumberEncoded(&out);
    // A1 has its top bit set and would read as a negative INTEGER, so DER puts 00 in front and the
    // length is 2.
    EXPECT_EQ(out, test::hexArray("020200A1"));
    certificate.getSubjectDNEncoded(&out);
    EXPECT_EQ(out, test::hexArray("300D 310B 3009 0603550406 13024B52"));
    certificate.getSubjectPublicKey(&out);
    EXPECT_EQ(out, test::publicKeyOf(test::fileArray("key.der")));
    certificate.toPEMCert(&out);
    // The Base64 stands on a single line, not in rows of 64 characters, with CRLF around it and
    // nothing after the last dash.
    EXPECT_EQ(out.text(), "-----BEGIN CERTIFICATE-----\r\n" +
                              std::string(test::opensslOn(der, "base64 -A").text()) +
                              "\r\n-----END CERTIFICATE-----");
    EXPECT_EQ(certificate.getHashAlgorithmOID(), "2.16.840.1.101.3.4.2.1");
    EXPECT_FALSE(certificate.isSelfSignedCA()) << "It has no basic constraints.";
}

TEST(Certificate, ItsTypeFollowsItsKeyUsage) {
    const auto withUsage = [](const std::string& usage) {
        return certificateOf(selfSigned("/CN=Kim", "keyUsage=" + usage));
    };
    // A signing usage outweighs keyEncipherment when both are present. Only keyEncipherment
    // without it makes a key-management certificate, and without any key usage the type cannot be
    // told.
    EXPECT_EQ(withUsage("digitalSignature,keyEncipherment").getCertType(), kSigningCert);
    EXPECT_EQ(withUsage("dataEncipherment").getCertType(), kSigningCert);
    EXPECT_EQ(withUsage("keyEncipherment").getCertType(), kKeyManagementCert);
    EXPECT_STREQ(withUsage("keyAgreement,decipherOnly").getKeyUsageString(),
                 "Key Agreement,Decipherment Only");
    EXPECT_FAILURE(KCertificateValidationException, 3007, "",
                   certificateOf(selfSigned("/CN=Kim")).getCertType());
}

TEST(Certificate, KeepsNothingOfTheOneBefore) {
    X509Certificate certificate = certificateOf(selfSigned(
        "/CN=CA", "basicConstraints=CA:true\ncertificatePolicies=1.2.3\nsubjectAltName=DNS:a.kr"));

    // Decodes into an object that is already filled. None of the three extensions occurs in the
    // new certificate, so a value found below would be left over from the old one.
    certificate.decode(selfSigned("/CN=Kim", "keyUsage=digitalSignature"));

    EXPECT_EQ(certificate.getBasicConstraints(nullptr, nullptr), kExtensionAbsent);
    EXPECT_EQ(certificate.getCertificatePolicies(), nullptr);
    EXPECT_EQ(certificate.getPKISubjectAltName(), nullptr);
}

TEST(Certificate, RefusesWhatItCannotRead) {
    const ByteArray der = selfSigned("/CN=Kim");
    X509Certificate certificate;

    EXPECT_FAILURE(ASN1DecodingException, 2001, "ASN1 Error",
                   certificate.decode(ByteArray(der.view().first(der.size() - 1))));
    EXPECT_FAILURE(ASN1DecodingException, 2001, "",
                   certificate.decode(selfSigned("/CN=Kim", "2.5.29.19=DER:0500")));
    EXPECT_FAILURE(FileNotFoundException, 1001, "", certificate.decodeFile("missing.der"));
    certificate.decode(der);
    auto* bare = new QMPKI::Certificate(*certificate.getRawCertificate());
    // Works on a copy of the decoded structure, so the certificate itself keeps its extensions.
    bare->get_tbsCertificate().omit_extensions();
    EXPECT_FAILURE(NullPointerException, 3002, "Extension 필드가 없습니다",
                   certificate.setCertificate(bare));
}

TEST(Certificate, OnlyTheCourtMayWriteAnEmptyFullName) {
    // Two nested SEQUENCEs hold one distribution point, A0 02 its name and A0 00 a full name
    // without entries. Lengths count what follows: 06 covers 30 04 and four bytes.
    const char* emptyFullName = "2.5.29.31=DER:30063004A002A000";

    const X509Certificate court = certificateOf(selfSigned("/C=kr/O=대법원/CN=A", emptyFullName));

    EXPECT_EQ(court.getCRLDistributionPointCount(), 1);
    EXPECT_STREQ(court.getCRLDistributionPoint()->toString(), "");
    // The organisation is the same as above and only the case of the country differs, so the
    // exception depends on the exact spelling of the name.
    EXPECT_FAILURE(ASN1DecodingException, 2001, "",
                   certificateOf(selfSigned("/C=KR/O=대법원/CN=A", emptyFullName)));
}

TEST(Certificate, VerifiesOverTheBytesAsReceived) {
    // The critical flag becomes an explicit FALSE, which DER leaves out, and OpenSSL signs that.
    const ByteArray original = selfSigned("/CN=Kim", "keyUsage=critical,digitalSignature");
    ByteArray signedPart;
    certificateOf(original).getTBS(&signedPart);
    // The pattern is the key usage identifier 55 1D 0F followed by the BOOLEAN 01 01 FF. The value
    // itself is the sixth byte, hence the offset of 5.
    const auto at = static_cast<unsigned>(signedPart.text().find("\x55\x1D\x0F\x01\x01\xFF"));
    signedPart.set(at + 5, 0);
    const ByteArray signature = test::opensslOn(signedPart, "dgst -sha256 -sign key.der");
    ByteArray der = original;
    // The outer header, 30 82 and two length bytes, takes 4 bytes, and the signed part follows it.
    // Neither part changes its length, because one byte was only altered and the same RSA key
    // signs again, so both can be written over the old bytes.
    std::ranges::copy(signedPart, der.begin() + 4);
    std::ranges::copy(signature, der.end() - signature.size());

    // Bytes behind the certificate are ignored, and the encoding checked below does not contain
    // them.
    const X509Certificate decoded = certificateOf(der + "trailing bytes");
    X509Certificate copy(&decoded);

    EXPECT_TRUE(copy.verifySignature(&decoded));
    // Encoding afresh would leave out the FALSE and break the signature, so the copy has to carry
    // the received bytes along.
    EXPECT_EQ(test::encoded(copy), der);
    int state = 0;
    copy.getKeyUsage(&state);
    EXPECT_EQ(state, kExtensionNotCritical);
    // After a change the received bytes no longer count, so the old signature must fail.
    copy.setSerialNumber("01");
    EXPECT_FALSE(copy.verifySignature(&decoded));
}

TEST(Certificate, AKeyOfTheOtherKindVerifiesNothing) {
    const X509Certificate rsa = certificateOf(selfSigned("/CN=RSA"));
    // Replaces the key that selfSigned uses, so the next certificate is an EC one. The RSA
    // certificate therefore has to be made first.
    test::opensslKey("-algorithm EC -pkeyopt ec_paramgen_curve:secp521r1");
    const ByteArray der = selfSigned("/CN=EC");
    ECDSAPublicKey key;
    X509Certificate ec;
    ec.decode(der, &key);

    EXPECT_TRUE(ec.verifySignature(&key));
    // A damaged signature gives false, and so does a key of the other kind; neither raises an
    // exception. Only reading the key into an object of the wrong kind throws.
    EXPECT_FALSE(certificateOf(test::withLastBitFlipped(der)).verifySignature(&key));
    EXPECT_FALSE(ec.verifySignature(&rsa));
    EXPECT_FALSE(rsa.verifySignature(&key));
    EXPECT_THROW(rsa.getSubjectPublicKey(&key), QMPKI::PKIException);
}

TEST(Certificate, NamesTheDigestAndTheEngineOfItsSignature) {
    const X509Certificate sha384 =
        certificateOf(selfSigned("/CN=A", "keyUsage=cRLSign", "-sha384"));
    const X509Certificate pss =
        certificateOf(selfSigned("/CN=A", "keyUsage=cRLSign", "-sigopt rsa_padding_mode:pss"));
    // The pointer has a type so that the overload for certificates is the one called with null.
    const X509Certificate* none = nullptr;

    // getInstance hands over an object that the caller must delete. The deletes in the failure
    // checks below matter only if a call returns after all.
    const std::unique_ptr<MessageDigest> digest(MessageDigest::getInstance(&sha384));
    const std::unique_ptr<Signature> engine(Signature::getInstance(&sha384));

    EXPECT_STREQ(digest->getAlgorithm(), "SHA384");
    EXPECT_STREQ(engine->getAlgorithm(), "RSA");
    EXPECT_STREQ(engine->getMessageDigest()->getAlgorithm(), "SHA384");
    // The PSS identifier does not name a digest, which sits in the parameters instead, so neither
    // a digest nor an engine can be chosen from it.
    EXPECT_FAILURE(NoSuchAlgorithmException, 2007, "", delete MessageDigest::getInstance(&pss));
    EXPECT_FAILURE(PKIException, 2005, "식별자", delete Signature::getInstance(&pss));
    EXPECT_FAILURE(PKIException, 1007, "", delete MessageDigest::getInstance(none));
    EXPECT_FAILURE(NoSuchAlgorithmException, 2005, "(1.2.840.113549.1.1.10)",
                   static_cast<void>(pss.verifySignature(&pss)));
}

}  // namespace
