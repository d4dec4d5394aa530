/*
 * Checks SignedReg, which keeps a signed file as one record: the SignedData, then the file's name,
 * its time and its content. Records are made from a file on disk, or put together from openssl's
 * signatures and stored content, then decoded and verified. The SignedReg of the fixture keeps its
 * state between calls, so a later sign() adds to what is there or starts anew, depending on the
 * content.
 */
#include "pkitoolkit/src/pkcs/cms/signed_reg.h"

#include "pkitoolkit/src/pkcs/cms/signed_data.h"
#include "pkitoolkit/src/x509/ca_list.h"
#include "tests/pkitoolkit/formats/holders.h"
#include "tests/support/practice_authority.h"

namespace {

using namespace test;
using testing::HasSubstr;

const ByteArray kContent("The registered text.");
const ByteArray kPassword(kKeyPassword);

class Registration : public testing::Test {
protected:
    Registration() {
        writeFile("papers/신청서.txt", kContent.view());
        // Has to follow the writing, which would set the time anew. The record takes this time as
        // the file's.
        shell("touch -d '2024-03-01 08:30:00' papers/*");
    }

    // A null `contentPath` signs the content that `file` already holds; an empty one is an error.
    ByteArray sign(const Holder& signer, const ByteArray* contentPath) {
        return owned(file.sign(&signer.certificate, &kPassword, &signer.keyFile, contentPath));
    }

    // Decodes the current record afresh at each call, so a reference kept from before shows the
    // new state too.
    const QMPKI::CMSSignedData& signedData() {
        signedData_.decode(owned(file.getSignedData()));
        return signedData_;
    }

    // The four elements stand one after another with no sequence around them: SignedData, a
    // UTF8String, a UTCTime and an OCTET STRING.
    static ByteArray storedWith(const ByteArray& signedData, const ByteArray& content) {
        return signedData + element(0x0C, "name") + element(0x17, "240101000000Z") +
               element(0x04, content);
    }

    // The authority gives its keys unencrypted, while signing opens the key with a password, so
    // the key is encrypted here first.
    static Holder holderOf(const PracticeAuthority::Pair& pair) {
        const std::string encrypt = "pkcs8 -topk8 -inform DER -outform DER -v1 PBE-SHA1-3DES ";
        return {ByteArray(pair.certificate), ByteArray(pair.key),
                opensslOn(ByteArray(pair.key), encrypt + "-passout pass:" + kKeyPassword)};
    }

    const ByteArray path{"papers\\신청서.txt"_ko};
    const Holder alice = makeHolder("alice");
    SignedReg file;

private:
    QMPKI::CMSSignedData signedData_;
};

TEST_F(Registration, PeerVerifiesTheFileOnceItHasItsHeader) {
    const ByteArray stored = sign(alice, &path);
    // The record has no header of its own, so a sequence is put around it for asn1parse to read it
    // as one element.
    const std::string outline(opensslOn(element(0x30, stored), "asn1parse -inform DER").text());
    EXPECT_THAT(outline, HasSubstr(":신청서.txt\n"));
    // 08:30 on March 1 in Korea is 23:30 GMT on the day before, February 29 in a leap year.
    EXPECT_THAT(outline, HasSubstr(":240229233000Z\n"));
    EXPECT_THAT(outline, HasSubstr(":The registered text.\n"));
    // The sequence header added above is four bytes long (30 82 and two length bytes), so the
    // SignedData starts at offset 4.
    openssl("asn1parse -inform DER -in input -strparse 4 -noout -out signature");
    openssl("cms -verify -binary -inform DER -in signature -CAfile ca.pem -content papers/*");

    // A longer or shorter file already there must not show through in what encodeFile() writes.
    writeFile("stored", "to be replaced");
    file.encodeFile("stored");
    SignedReg received;
    received.decodeFile("stored");
    EXPECT_TRUE(received.verify());
    EXPECT_EQ(owned(received.encode()), stored);
    EXPECT_EQ(owned(received.getContent()), kContent);
    EXPECT_EQ(owned(received.getContentFileName()).text(), "신청서.txt"_ko);
    EXPECT_EQ(owned(received.getGenTime()), "2024-03-01 08:30:00");
}

TEST_F(Registration, OtherContentNeverVerifies) {
    const auto byPeer = [](const std::string& options) {
        return opensslOn(
            kContent,
            "cms -sign -binary -outform DER -signer alice.pem -inkey alice.key " + options);
    };
    // The third signature carries the true content itself, and must still fail when the stored
    // content differs.
    const std::pair<const char*, const char*> cases[] = {
        {"", "Content 의 Hash 값이 맞지 않습니다."},
        {"-noattr", "검증에 실패하였습니다. \n서명데이타 검증에 실패하였습니다."},
        {"-nodetach", "검증에 실패하였습니다. \n서명데이타 검증에 실패하였습니다."}};
    for (const auto& row : cases) {
        file.decode(storedWith(byPeer(row.first), kContent));
        EXPECT_TRUE(file.verify()) << row.first;
        file.decode(storedWith(byPeer(row.first), "forged"));
        EXPECT_FAILURE(SignedRegistrationException, 4107, row.second, (void)file.verify());
    }
    file.decode(storedWith(byPeer("-nocerts"), kContent));
    EXPECT_FAILURE(SignedRegistrationException, 4107, "인증서가 없습니다", (void)file.verify());
    const ByteArray unsignedData(openssl("crl2pkcs7 -nocrl -certfile alice.pem -outform DER"));
    // Without any signer the answer is false, not an exception, so callers have to look at the
    // result as well.
    file.decode(storedWith(unsignedData, kContent));
    EXPECT_FALSE(file.verify());
}

TEST_F(Registration, SignersAccumulateUntilTheContentChanges) {
    const Holder bob = makeHolder("bob");
    sign(alice, &path);
    const ByteArray wrong("wrong");
    // The failed attempt must leave nothing behind: the count of 2 below is alice and bob's later,
    // successful signature.
    EXPECT_FAILURE(SignedRegistrationException, 4107, "생성에 실패",
                   owned(file.sign(&bob.certificate, &wrong, &bob.keyFile, nullptr)));
    file.decode(sign(bob, &path));
    EXPECT_EQ(signedData().getSignerInfoCount(), 2);
    sign(alice, nullptr);
    EXPECT_EQ(signedData().getSignerInfoCount(), 3);
    EXPECT_TRUE(file.verify());

    // A signature over the old text would not hold for the new one, so signing the changed file
    // drops the earlier signers and leaves bob alone.
    writeFile("papers/신청서.txt", "Second thoughts.");
    file.decode(sign(bob, &path));
    EXPECT_EQ(signedData().getSignerInfoCount(), 1);
    EXPECT_TRUE(file.verify());

    // What a carried content was signed over is that content, not the file's.
    const ByteArray carried = opensslOn(
        kContent, "cms -sign -binary -nodetach -outform DER -signer alice.pem -inkey alice.key");
    file.decode(storedWith(carried, "Second thoughts."));
    file.decode(sign(bob, nullptr));
    EXPECT_EQ(signedData().getSignerInfoCount(), 1);
    EXPECT_TRUE(file.verify());
}

TEST_F(Registration, WhatIsMissingIsNamed) {
    const ByteArray empty;
    EXPECT_FAILURE(SignedRegistrationException, 4107, "파일 경로가 없습니다", sign(alice, &empty));
    EXPECT_FAILURE(SignedRegistrationException, 4107, "서명용 인증서가", sign({}, nullptr));
    EXPECT_FAILURE(SignedRegistrationException, 4107, "원본 데이터가 없습니다",
                   sign(alice, nullptr));
    // From here each call supplies what the refusal before it asked for, so the next check is
    // reached; the order of the lines follows that of the checks.
    file.setContent(&kContent);
    EXPECT_FAILURE(SignedRegistrationException, 4107, "파일 이름이", sign(alice, nullptr));
    file.setContentFileName("name");
    EXPECT_FAILURE(SignedRegistrationException, 4107, "파일 생성 시각이", sign(alice, nullptr));
    EXPECT_FAILURE(SignedRegistrationException, 4107, "SignedData가 없습니다",
                   owned(file.encode()));
    EXPECT_FAILURE(InvalidParameterException, 1009, "입력된 데이타가", file.decode(empty));
    EXPECT_FAILURE(ASN1DecodingException, 2001, "", file.decode(kContent));
}

TEST_F(Registration, SignerMustBeValidAndMayBringItsChainAndCrl) {
    PracticeAuthority ca;
    // The days are counted from now: this certificate ended yesterday, and the next one begins
    // tomorrow.
    EXPECT_FAILURE(SignedRegistrationException, 4107, "만료된 인증서는",
                   sign(holderOf(ca.issue({{"days", jsonList({-9, -1})}})), &path));
    EXPECT_FAILURE(SignedRegistrationException, 4107, "현재시간보다 이후입니다",
                   sign(holderOf(ca.issue({{"days", jsonList({1, 9})}})), &path));

    // Loaded so that the signer's chain can be found. With it the record below holds three
    // certificates: the signer's, the issuing authority's and the root's.
    CAList::load(element(0x30, ByteArray(ca.root()) + ByteArray(ca.ca())));
    SignedReg complete({.caCertificates = true, .crl = true});
    const Holder signer = holderOf(ca.issue());
    file.decode(owned(complete.sign(&signer.certificate, &kPassword, &signer.keyFile, &path)));
    EXPECT_EQ(signedData().getCertificateCount(), 3);
    EXPECT_EQ(signedData().getCRLCount(), 1);
}

}  // namespace
