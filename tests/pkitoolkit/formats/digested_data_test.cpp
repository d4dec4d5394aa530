/*
 * Checks the DigestedData message against openssl's output and against bytes written out by hand,
 * once with the content inside and once detached. One object both makes and reads messages, so
 * what it has decoded can shape the message it makes next.
 */
#include "pkitoolkit/src/pkcs/cms/digested_data.h"

#include "tests/pkitoolkit/formats/holders.h"

namespace {

using namespace test;

const ByteArray kContent("abc");

TEST(DigestedData, IsThePeersByteForByte) {
    CMSDigestedData message;
    ByteArray der;
    message.setMakeContentInfoType(true);
    message.digest(kContent, &der);
    EXPECT_EQ(der, opensslOn(kContent, "cms -digest_create -binary -md sha1 -outform DER"));

    // Verifying also chooses the algorithm of the next digest.
    message.decode(
        opensslOn(kContent, "cms -digest_create -binary -stream -md sha256 -outform DER"));
    // Content inside the message wins over the argument, which counts only for a detached one.
    EXPECT_TRUE(message.verify(ByteArray("ignored")));
    EXPECT_EQ(outputOf(message, &CMSDigestedData::getContent), kContent);
    message.digest(kContent, &der);
    EXPECT_EQ(der, opensslOn(kContent, "cms -digest_create -binary -md sha256 -outform DER"));

    message.decode(withChanged(der, kContent));
    EXPECT_FALSE(message.verify(kContent));
}

TEST(DigestedData, DetachedMessageIsCheckedAgainstTheArgument) {
    CMSDigestedData message;
    message.setMakeContentInfoType(true);
    // After clear() the output is a bare DigestedData with no ContentInfo around it. Its version
    // is 2 because the content type is not id-data.
    message.clear();
    message.setContentTypeOID("1.2.3");
    message.setIncludeContent(false);
    message.setDigestedAlgorithmOID(kAlgMd5);
    ByteArray der;
    message.digest(kContent, &der);
    EXPECT_EQ(der, hexArray("3027 020102 300a06082a864886f70d0205 300406022a03"
                            "0410900150983cd24fb0d6963f7d28e17f72"));

    CMSDigestedData received;
    received.decode(der);
    EXPECT_STREQ(received.getDigestAlgorithmOID(), "1.2.840.113549.2.5");
    EXPECT_TRUE(received.verify(kContent));
    EXPECT_FALSE(received.verify(ByteArray("abd")));
    EXPECT_FAILURE(NullPointerException, 4005, "Content 가 없습니다",
                   (void)received.verify(ByteArray()));

    // The setter accepts a cipher's identifier; digest is what refuses it.
    message.setDigestedAlgorithmOID(kAlgSeedCbc);
    EXPECT_FAILURE(PKIException, 2005, "1.2.410.200004.1.4", message.digest(kContent, &der));
}

}  // namespace
