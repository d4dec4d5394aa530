// Revocation lists that `openssl ca` writes.
#include <gtest/gtest.h>

#include "pkitoolkit/src/asn1/modules/x509.h"
#include "pkitoolkit/src/util/date_time.h"
#include "pkitoolkit/src/util/der.h"
#include "pkitoolkit/src/x509/crl.h"
#include "tests/pkitoolkit/x509/samples.h"

namespace {

using QMPKI::CertificateList_PDU;

// Checks X509CRL's fields, look-ups and signature check on lists with known contents. The fixture
// makes an issuer for each test, turns an index text and settings into a signed list, and decodes
// it into one X509CRL object that a test may load several times. Some tests edit a decoded list
// and encode it again; that spoils the signature, which the look-up does not need.
constinit const pkitoolkit::Logger kLog{"test"};

class Crl : public testing::Test {
protected:
    ByteArray makeList(const std::string& index, const std::string& settings) {
        test::writeFile("ca.der", issuer);
        test::writeFile("index", index);
        // Written anew on each call, because `openssl ca` raises the number in the file after
        // using it.
        test::writeFile("number", "0102\n");
        // The settings come last since they may open sections of their own after their lines for
        // [this].
        test::writeFile(
            "ca.cnf",
            "[ca]\ndefault_ca=this\n[this]\ndatabase=index\ndefault_md=sha256\n" + settings);
        const ByteArray pem(
            test::openssl("ca -gencrl -config ca.cnf -cert ca.der -keyfile key.der "
                          "-crl_lastupdate 20250102030405Z -crl_nextupdate 20600102030405Z"));
        return test::opensslOn(pem, "crl -outform DER");
    }

    ByteArray fullList() {
        return makeList(
            "R\t300101000000Z\t240506070809Z,keyTime,20240101000000Z\tA1\tunknown\t/CN=A\n"
            "R\t300101000000Z\t240506070809Z\t02\tunknown\t/CN=B\n",
            "crlnumber=number\ncrl_extensions=extra\n[extra]\n"
            "2.5.29.35=DER:3003800107\n2.5.29.28=critical,DER:30038101FF\n");
    }

    const ByteArray issuer = test::selfSigned("/C=KR/CN=CA");
    X509CRL list;
    QMPKI::DateTime time;
};

TEST_F(Crl, GivesItsFieldsAndExtensions) {
    list.decode(fullList());
    ByteArray value;

    EXPECT_STREQ(list.getIssuer(), "cn=CA,c=KR");
    EXPECT_STREQ(list.getSignatureAlgorithm(), "1.2.840.113549.1.1.11");
    EXPECT_EQ(list.getVersion(), 1);
    list.getThisUpdate(&time);
    EXPECT_STREQ(time.toString(false), "2025-01-02 03:04:05");
    // A UTCTime reaches no further than 2049, so this date needs a GeneralizedTime.
    list.getNextUpdate(&time);
    EXPECT_STREQ(time.toString(false), "2060-01-02 03:04:05");
    // The result tells whether the extension is critical, not whether it is present: false comes
    // with a filled value here, and true only for the critical one below.
    EXPECT_FALSE(list.getCRLNumber(&value));
    EXPECT_EQ(value, test::hexArray("02020102"));
    EXPECT_FALSE(list.getAuthorityKeyIdentifier(&value));
    EXPECT_EQ(value, test::hexArray("3003800107"));
    EXPECT_TRUE(list.getIssuingDistributionPoint(&value));
}

TEST_F(Crl, FindsASerialNumberHoweverItIsWritten) {
    list.decode(fullList());
    // Set beforehand to a reason the list does not contain, so that an untouched variable shows.
    CRL_REASON_FLAGS reason = kReasonSuperseded;

    EXPECT_TRUE(list.isRevoked("0x02", &time, &reason));
    EXPECT_EQ(reason, kReasonSuperseded) << "The entry has no reason.";
    EXPECT_STREQ(time.toString(false), "2024-05-06 07:08:09");
    for (const char* serial : {"0x00a1", "A1", "0x000000a1", "2"}) {
        EXPECT_TRUE(list.isRevoked(serial, nullptr, nullptr)) << serial;
    }
    // Leading zeros do not count, but trailing ones do.
    EXPECT_FALSE(list.isRevoked("0xa100", nullptr, nullptr));
    EXPECT_STREQ(X509CRL::getReasonString(8), "aACompromise");
    EXPECT_STREQ(X509CRL::getReasonString(10), "unknown");
}

TEST_F(Crl, FindsANegativeSerialNumberAndAReasonInSecondPlace) {
    auto value = pkitoolkit::decodeDer<CertificateList_PDU>(kLog, fullList());
    // `openssl ca` sorts the entries by serial number, so A1 comes second although the index names
    // it first. It is the entry that has extensions to prepend to.
    auto& entry = *std::next(value.get_tbsCertList().get_revokedCertificates()->begin());
    entry.set_userCertificate(OssHugeInt(-2));
    entry.get_crlEntryExtensions()->prepend({"1.2.3", OssString("abc")});
    list.decode(pkitoolkit::encodeDer<CertificateList_PDU>(kLog, value));
    const auto listed =
        test::certificateOf(test::selfSigned("/CN=A", "keyUsage=cRLSign", "-set_serial -2"));
    CRL_REASON_FLAGS reason = kReasonUnspecified;

    // The text comes from a certificate with the serial number -2, so both classes must treat the
    // sign alike.
    EXPECT_TRUE(list.isRevoked(listed.getSerialNumber(), nullptr, &reason));
    EXPECT_EQ(reason, kReasonKeyCompromise);
}

TEST_F(Crl, TheFirstEntryOfASerialNumberCountsAndANewListIsLookedUpAnew) {
    auto value = pkitoolkit::decodeDer<CertificateList_PDU>(kLog, fullList());
    auto& second = *std::next(value.get_tbsCertList().get_revokedCertificates()->begin());
    second.set_userCertificate(OssHugeInt(2));
    list.decode(pkitoolkit::encodeDer<CertificateList_PDU>(kLog, value));
    CRL_REASON_FLAGS reason = kReasonSuperseded;

    EXPECT_TRUE(list.isRevoked("02", nullptr, &reason));
    EXPECT_EQ(reason, kReasonSuperseded) << "The first entry has no reason, the second one.";
    EXPECT_FALSE(list.isRevoked("A1", nullptr, nullptr));
    // The same object must now find A1 again, so nothing of the former list may be kept for
    // look-ups.
    list.decode(fullList());
    EXPECT_TRUE(list.isRevoked("A1", nullptr, nullptr));
    list.decode(makeList("", ""));
    EXPECT_FALSE(list.isRevoked("02", {}, nullptr, nullptr));
}

TEST_F(Crl, AVersion1ListMayBeEmpty) {
    list.decode(makeList("", ""));
    ByteArray value;

    EXPECT_EQ(list.getVersion(), -1);
    EXPECT_FALSE(list.isRevoked("0x01", nullptr, nullptr));
    // A missing number is an exception, as false already means an extension that is not critical.
    EXPECT_FAILURE(KCertificateValidationException, 3019, "", list.getCRLNumber(&value));
}

TEST_F(Crl, VerifiesOnlyUnchangedAndWithItsIssuersKey) {
    const ByteArray der = fullList();
    ByteArray changed = der;
    // Turns the year of a revocation date from 24 to 14. The length stays the same, so the list
    // still decodes and only the signature can tell.
    changed.set(static_cast<unsigned>(der.text().find("240506")), '1');

    list.decode(changed);
    EXPECT_FALSE(list.verifySignature(issuer));
    list.decode(der);
    EXPECT_FAILURE(ASN1DecodingException, 2001, "", list.decode(issuer));
    EXPECT_TRUE(list.verifySignature(issuer)) << "A failed decoding leaves the list.";
    // This certificate bears the issuer's name, so the name alone must not be enough.
    EXPECT_FALSE(list.verifySignature(test::holderOf("/C=KR/CN=CA").der));
}

}  // namespace
