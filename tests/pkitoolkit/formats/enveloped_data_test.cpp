/*
 * Seals content for certificate holders and opens it again, mostly with the toolkit on one side
 * and openssl on the other. A sender gathers algorithm, recipients and content and then envelops;
 * a receiver decodes, finds the content key through a certificate and a private key, and only then
 * can return the content. Later tests cover ciphertext kept outside the message and settings that
 * do not fit together, where it matters which call reports the error.
 */
#include "pkitoolkit/src/pkcs/cms/enveloped_data.h"

#include "tests/pkitoolkit/formats/holders.h"

namespace {

using namespace test;
using testing::ContainsRegex;

const ByteArray kContent("Thirty-two bytes of a secret....");

class EnvelopedData : public testing::Test {
protected:
    EnvelopedData() { sent.setMakeContentInfoType(true); }

    ByteArray envelop() { return outputOf(sent, &CMSEnvelopedData::envelop); }
    ByteArray content() { return outputOf(received, &CMSEnvelopedData::getContent); }

    static ByteArray openedByPeer(const ByteArray& der, const std::string& name) {
        return opensslOn(der, "cms -decrypt -binary -inform DER -recip " + name + ".pem -inkey " +
                                  name + ".key");
    }

    static ByteArray sealedByPeer(const std::string& options) {
        return opensslOn(kContent, "cms -encrypt -binary -outform DER " + options);
    }

    const Holder alice = makeHolder("alice", kForKeyManagement);
    const Holder bob = makeHolder("bob", kForKeyManagement);
    CMSEnvelopedData sent;
    CMSEnvelopedData received;
};

TEST_F(EnvelopedData, PeerOpensItForEachRecipient) {
    // Recipients may be added before or after the content, by certificate or by file name.
    sent.addRecipientByCert(alice.certificate);
    sent.setContent(kContent, nullptr, true);
    sent.addRecipientByCert("bob.der");
    const ByteArray bySeed = envelop();
    EXPECT_STREQ(sent.getContentEncryptionAlgorithmOID(), "1.2.410.200004.1.4");
    EXPECT_EQ(sent.getCMSVersion(), 0);

    // The ContentInfo setting of the fixture survives clear(): openssl's cms command needs that
    // wrapper and still reads the result.
    sent.clear();
    sent.setContentEncryptionAlgorithm(kAlgTripleDesCbc);
    sent.setRecipientIdentifierMode(true);
    // Has to come before setOriginatorCert, which is refused in the initial mode. The recipients
    // still open the message with their RSA keys.
    sent.setRecipientInfoMode(CMSEnvelopedData::kKeyAgreement);
    sent.setOriginatorCert(bob.certificate);
    sent.setOriginatorCRL(makeCrl());
    sent.setContent(kContent, nullptr, true);
    sent.addRecipientByCert(alice.certificate);
    sent.addRecipientByCert(bob.certificate);
    const ByteArray byTripleDes = envelop();
    EXPECT_THAT(opensslOn(byTripleDes, "cms -cmsout -print -inform DER").c_str(),
                ContainsRegex("version: 2.*CN=bob.*d.crl.*d.subjectKeyIdentifier.*des-ede3-cbc"));

    for (const char* name : {"alice", "bob"}) {
        EXPECT_EQ(openedByPeer(bySeed, name), kContent);
        EXPECT_EQ(openedByPeer(byTripleDes, name), kContent);
    }
}

TEST_F(EnvelopedData, PeersMessagesOpenWithEachFormOfKey) {
    const ByteArray pkcs1(openssl("rsa -in bob.key -traditional -outform DER"));
    // Covers recipients named by issuer and serial number, recipients named by key identifier, and
    // a streamed message, which has indefinite lengths.
    for (const std::string options : {"-seed-cbc", "-des3 -keyid", "-seed-cbc -stream"}) {
        SCOPED_TRACE(options);
        received.decode(sealedByPeer(options + " alice.pem bob.pem"));
        EXPECT_EQ(received.getRecipientInfoCount(), 2);
        received.setRecipientIdentifier("alice.der", "alice.p8", kKeyPassword);
        EXPECT_EQ(content(), kContent);
        for (const ByteArray& key : {bob.keyInfo, pkcs1}) {
            received.setRecipientIdentifier(bob.certificate, key);
            EXPECT_EQ(content(), kContent);
        }
        // Serves a private key held outside the toolkit: the encrypted key is handed out,
        // decrypted elsewhere and given back as the plain content key.
        ByteArray encryptedKey;
        received.getEncryptedKey(bob.certificate, &encryptedKey);
        received.setRecipientIdentifierAndConEncKey(
            bob.certificate, opensslOn(encryptedKey, "pkeyutl -decrypt -inkey bob.key"));
        EXPECT_EQ(content(), kContent);
    }
}

TEST_F(EnvelopedData, FailedSearchLeavesNoKey) {
    received.decode(sealedByPeer("-seed-cbc alice.pem"));
    // Finds a valid key first and then lets the attempt fail, so content() would succeed if the
    // earlier key were kept.
    const auto expectNoKeyAfter = [&](auto attempt) {
        received.setRecipientIdentifier(alice.certificate, alice.keyInfo);
        attempt();
        EXPECT_FAILURE(NullPointerException, 1008, "Content Encryption Key", content());
    };
    expectNoKeyAfter([&] {
        EXPECT_FAILURE(NullPointerException, 4012, "RecipientInfo 가 없습니다",
                       received.setRecipientIdentifier(bob.certificate, bob.keyInfo));
    });
    expectNoKeyAfter([&] {
        EXPECT_FAILURE(NullPointerException, 4012, "인증서/개인키 쌍이 아닙니다",
                       received.setRecipientIdentifierAndConEncKey(bob.certificate, "key"));
    });
    expectNoKeyAfter([&] {
        EXPECT_THROW(received.setRecipientIdentifier(alice.certificate, alice.keyFile, "wrong"),
                     QMPKI::PKIException);
    });
    // The stale value shows that a certificate without a match empties the output.
    ByteArray encryptedKey("stale");
    received.getEncryptedKey(bob.certificate, &encryptedKey);
    EXPECT_TRUE(encryptedKey.isEmpty());

    // A key transported with RSAES-OAEP is not offered, rather than for another key.
    received.decode(sealedByPeer("-des3 -recip alice.pem -keyopt rsa_padding_mode:oaep"));
    EXPECT_FAILURE(PKIException, 2008, "1.2.840.113549.1.1.7",
                   received.getEncryptedKey(alice.certificate, &encryptedKey));
    EXPECT_FAILURE(PKIException, 2008, "1.2.840.113549.1.1.7",
                   received.setRecipientIdentifier(alice.certificate, alice.keyInfo));

    received.decode(sealedByPeer("-des3 -pwri_password secret alice.pem"));
    // A password recipient is the fourth alternative of RecipientInfo. With one in the message,
    // the search for bob ends in an error where it gave an empty result before; the call that
    // takes a plain key still reports 4012.
    EXPECT_FAILURE(PKIException, 2008, "형식(4)",
                   received.getEncryptedKey(bob.certificate, &encryptedKey));
    EXPECT_FAILURE(NullPointerException, 4012, "",
                   received.setRecipientIdentifierAndConEncKey(bob.certificate, "key"));
}

TEST_F(EnvelopedData, CiphertextMayTravelApart) {
    const std::string key(32, '1');
    const std::string iv(32, '2');
    sent.setMakeContentInfoType(false);
    sent.setRecipientInfoMode(CMSEnvelopedData::kPassword);
    sent.setContentEncryptionKeyAndIV(hexArray(key), hexArray(iv));
    sent.setContent(kContent, "1.2.3", false);
    sent.addRecipientByCert(alice.certificate);

    // Decodes a bare EnvelopedData. It states version 3, and alice's certificate and private key
    // open it despite the password mode.
    received.decode(envelop());
    EXPECT_EQ(received.getCMSVersion(), 3);
    EXPECT_STREQ(received.getContentType(), "1.2.3");
    received.setRecipientIdentifier(alice.certificate, alice.keyInfo);
    // The key is already found; only the ciphertext is missing, until setEncryptedContent supplies
    // it.
    EXPECT_FAILURE(NullPointerException, 4011, "복호화할", content());
    received.setEncryptedContent(opensslOn(kContent, "enc -seed-cbc -K " + key + " -iv " + iv));
    EXPECT_EQ(content(), kContent);
}

TEST_F(EnvelopedData, StreamedMessageOpensAndCountsItsCiphertextAtEachLevel) {
    const std::string key(32, '1');
    const std::string iv(32, '2');
    sent.setContentEncryptionKeyAndIV(hexArray(key), hexArray(iv));
    sent.addRecipientByCert(alice.certificate);
    // A SEED ciphertext has 16, 208 and 70,000 bytes: one, two and three length octets.
    for (const size_t size : {0, 200, 69'999}) {
        const ByteArray plaintext{std::string_view(std::string(size, 'p'))};
        ByteArray head;
        ByteArray tail;
        // Takes the size of the plaintext only. The caller makes the ciphertext, with the key and
        // IV set above, and puts it between head and tail.
        sent.envelopAround(size, &head, &tail);
        const ByteArray ciphertext = opensslOn(plaintext, "enc -seed-cbc -K " + key + " -iv " + iv);
        EXPECT_EQ(openedByPeer(head + ciphertext + tail, "alice"), plaintext) << size;
    }
    // Of 8 GiB, the ContentInfo, its [0], the EnvelopedData and the EncryptedContentInfo have
    // five length octets, and the ciphertext's [0] too.
    ByteArray head;
    ByteArray tail;
    constexpr uint64_t kEightGiB = uint64_t{8} << 30;
    sent.envelopAround(kEightGiB, &head, &tail);
    // CBC padding adds a full block of 16 bytes, as 8 GiB is a multiple of 16.
    const uint64_t ciphertextSize = kEightGiB + 16;
    const platform::ByteView bytes = head.view();
    // Reads a DER length in long form: 0x85 announces five octets, the highest first.
    const auto lengthAt = [&](size_t offset) {
        EXPECT_EQ(bytes[offset], 0x85U) << offset;
        uint64_t length = 0;
        for (size_t i = 1; i <= 5; ++i) {
            length = length << 8 | bytes[offset + i];
        }
        return length;
    };
    // The first tag and its length take 1 + 1 + 5 = 7 bytes, which the outer length leaves out.
    // The head ends with 7 such bytes for the ciphertext: the tag 0x80, then its length.
    EXPECT_EQ(lengthAt(1), bytes.size() - 7 + ciphertextSize + tail.length());
    EXPECT_EQ(lengthAt(bytes.size() - 6), ciphertextSize);
    EXPECT_EQ(bytes[bytes.size() - 7], 0x80U);
}

TEST_F(EnvelopedData, UnusableSettingsAreRefused) {
    const ByteArray sixteen = hexArray(std::string(32, '1'));
    EXPECT_FAILURE(ASN1DecodingException, 2001, "", envelop());
    EXPECT_FAILURE(InvalidParameterException, 1009, "타입(3005)",
                   sent.setContentEncryptionAlgorithm(AlgorithmType{3005}));
    EXPECT_FAILURE(InvalidParameterException, 1009, "", sent.setRecipientInfoMode(4));
    EXPECT_FAILURE(InvalidParameterException, 1009, "모드값", sent.setOriginatorCert("bob.der"));
    // The setter takes this scheme and the ARIA one below; the first fails in setContent, the
    // second when a recipient is added.
    sent.setContentEncryptionAlgorithm(kAlgSeedCbcWithSha1);
    EXPECT_FAILURE(PKIException, 2008, "Algorithm(1.2.410.200004.1.15)",
                   sent.setContent(kContent, nullptr, true));
    sent.setContentEncryptionAlgorithm(kAlgAria128Cbc);
    EXPECT_FAILURE(PKIException, 2005, "ARIAKeyGenerator", sent.addRecipientByCert("bob.der"));
    sent.setContentEncryptionAlgorithm(kAlgTripleDesCbc);
    // Triple DES takes a key of 24 bytes and an IV of 8. So 16 bytes fail as a key, while 16 + 8 =
    // 24 pass and leave the IV of 16 to be refused.
    EXPECT_FAILURE(InvalidKeyLengthException, 4013, "",
                   sent.setContentEncryptionKeyAndIV(sixteen, sixteen));
    EXPECT_FAILURE(InvalidKeyLengthException, 4014, "",
                   sent.setContentEncryptionKeyAndIV(sixteen + "12345678", sixteen));
}

}  // namespace
