// The identity check, against the practice authority and digests that OpenSSL takes.
#include <gtest/gtest.h>

#include <QString>

#include "pkitoolkit/src/util/windows_util.h"
#include "pkitoolkit/src/x509/extensions/subject_alt_name.h"
#include "pkitoolkit/src/x509/names.h"
#include "tests/pkitoolkit/x509/samples.h"

namespace {

using test::hexArray;

// Of the identity number "12" and the random value "R".
constexpr char kHashContent[] = "3008 13023132 03020052";

// The -binary option passes on the raw 32 bytes of the first digest. Without it the second run
// would hash a line of hexadecimal text.
ByteArray sha256Twice(const ByteArray& data) {
    return test::opensslOn(test::opensslOn(data, "sha256 -binary"), "sha256 -binary");
}

PKISubjectAltName builderFor(const char* idn) {
    PKISubjectAltName builder(false);
    builder.setRealName("가"_ko.c_str());
    builder.setSsn(idn);
    builder.setRandom("R");
    return builder;
}

// Loads finished names into a new object, so that what it reports comes from the names and not
// from values that a builder was given.
PKISubjectAltName readerOf(const QMPKI::GeneralNames& names) {
    PKISubjectAltName reader(false);
    reader.set(&names);
    return reader;
}

TEST(Identity, OnlyTheRightNumberAndRandomValuePass) {
    test::PracticeAuthority authority;
    const auto subscriber = authority.issuePairs({{"bits", 1024}});
    const test::Holder holder(subscriber.sign);
    // The random value is kept with the private key, so the check needs the holder's key as well
    // as the number.
    const ByteArray random = WindowsUtil::getRandom(holder.keyInfo);

    EXPECT_EQ(holder.certificate.getRealName(), "홍길동"_ko);
    EXPECT_TRUE(holder.certificate.verifySSN(random, subscriber.idn.c_str()));
    EXPECT_FALSE(holder.certificate.verifySSN(random, "8001011234568"));
    EXPECT_FALSE(holder.certificate.verifySSN(random, nullptr));
    EXPECT_FALSE(
        holder.certificate.verifySSN(test::withLastBitFlipped(random), subscriber.idn.c_str()));
    // The right number and random value don't help with a certificate that was not issued for
    // them. The answer is false, not an exception.
    EXPECT_FALSE(test::certificateOf(authority.ca()).verifySSN(random, subscriber.idn.c_str()));
}

TEST(Identity, NewIdentityDataCarriesAVid) {
    PKISubjectAltName builder = builderFor("12");
    ByteArray der;

    // With false the digest is taken over the encoded pair of number and random value in
    // kHashContent. With true, as in the next test, it covers the bare text "12R". The expected
    // encoding closes with 0420, the header of a 32-byte octet string, which the digest fills.
    builder.makeIdentifyData(false, &der, kAlgSha256);

    EXPECT_EQ(der, hexArray("3059 A057 06092A831A8C9A440A0101 A04A 3048 0C03EAB080 3041 303F"
                            "060A2A831A8C9A440A010101 3031 300B 0609608648016503040201 A022 0420") +
                       sha256Twice(hexArray(kHashContent)));
    // Making the data leaves getIdentifyData null on the builder.
    EXPECT_EQ(builder.getIdentifyData(), nullptr);
    // The null output is not the reason for this failure: other tests here pass null and succeed.
    // The message gives the number of the unknown algorithm.
    EXPECT_FAILURE(PKIException, 2005, "(9999)",
                   builder.makeIdentifyData(false, nullptr, static_cast<AlgorithmType>(9999)));
}

TEST(Identity, AHashedNumberIsFoundBehindNamesOfOtherKinds) {
    PKISubjectAltName builder = builderFor("12");
    builder.makeIdentifyData(true, nullptr, kAlgSha256);
    QMPKI::GeneralNames names;
    // The identity data comes third, so a reader that looked at the first name alone, or stopped
    // at a kind it does not handle, would miss it.
    names.emplace_back().set_registeredID("1.2.3");
    names.emplace_back().set_dNSName("a.kr");
    names.push_back(builder.getSubjectAltName()->front());
    PKISubjectAltName reader = readerOf(names);
    ByteArray hash;
    ByteArray algorithm;

    reader.getHashedIDN(&hash, &algorithm);

    EXPECT_EQ(hash, sha256Twice("12R"));
    EXPECT_EQ(algorithm, "2.16.840.1.101.3.4.2.1");
    EXPECT_TRUE(reader.verifyIDN("R", "12"));
    // Empty values are compared like others and fail, although the names do carry a hash.
    EXPECT_FALSE(reader.verifyIDN("", ""));
    QString text;
    int type = 0;
    // A name of a kind that has no text form gives null at its index, and the index is not
    // shifted: the DNS name behind it is still number 1.
    EXPECT_EQ(reader.getGeneralName(&text, 0, &type), nullptr);
    EXPECT_NE(reader.getGeneralName(&text, 1, &type), nullptr);
    EXPECT_EQ(type, DNS_NAME);
    EXPECT_EQ(text, "a.kr");
}

TEST(Identity, WithoutANumberThereIsOnlyTheName) {
    PKISubjectAltName builder = builderFor("");
    builder.makeIdentifyData(false, nullptr, kAlgSha1);

    const PKISubjectAltName reader = readerOf(*builder.getSubjectAltName());

    EXPECT_EQ(reader.getRealName(), "가"_ko);
    // With no hash to compare against, the check throws. A plain false would look like a wrong
    // number.
    EXPECT_FAILURE(NullPointerException, 3006, "userInfo", (void)reader.verifyIDN("R", ""));
}

TEST(Identity, OpensslDecryptsTheEncryptedVid) {
    // Making this holder also leaves its private key in key.der, which the decryption below reads.
    // Another key made in between would break it.
    const test::Holder authority = test::holderOf("/CN=CA");
    const QMPKI::IssuerAndSerialNumber id(authority.certificate.getIssuerNameToPKIName(),
                                          authority.certificate.getSerialNumberToHugeInt());
    const PKISubjectAltName builder = builderFor("12");
    QMPKI::VID vid;

    builder.makeVID(&vid, "sha256WithRSAEncryption");
    const std::unique_ptr<QMPKI::EncryptedVID> encrypted(
        builder.makeEncryptedVID(&vid, &authority.publicKey, "sha256WithRSAEncryption", &id));

    // The encrypted text holds the 51 bytes of the hash structure and then the random value as a
    // bit string of 4 bytes: 51 + 4 = 55, the 37 in the hexadecimal header.
    EXPECT_EQ(test::opensslOn(ByteArray(encrypted->get_encryptedVID().bytes()),
                              "pkeyutl -decrypt -inkey key.der"),
              hexArray("3037 3031 300B 0609608648016503040201 A022 0420") +
                  sha256Twice(hexArray(kHashContent)) + hexArray("03020052"));
    EXPECT_EQ(encrypted->get_certID(), id);
    // The digest is chosen by the name of a signature algorithm, and a name that is not known is
    // refused even though it mentions Sha256.
    EXPECT_FAILURE(PKIException, 2005, "(ECDSAWithSha256)",
                   builder.makeVID(&vid, "ECDSAWithSha256"));
    EXPECT_FAILURE(NullPointerException, 1008, "", builder.makeVID(nullptr, "SHA1"));
}

}  // namespace
