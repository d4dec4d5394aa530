/*
 * Checks CMSSignedData against the openssl command line, which plays the other party: what one
 * signs, the other must verify, and the plainest messages must match byte for byte. A message is
 * given its content and signers, sign() encodes it, and decode() on an object makes verify() and
 * the getters answer for the decoded bytes. The fixture supplies a signer, alice, and a message
 * for each test, while helpers run openssl on files in the working directory. Refusals are told
 * apart by error code and a piece of their text. Some tests bound the time for thousands of
 * signers, using messages put together by hand from DER elements.
 */
#include "pkitoolkit/src/pkcs/cms/signed_data.h"

#include <chrono>
#include <functional>
#include <vector>

#include "pkitoolkit/src/x509/ca_list.h"
#include "tests/pkitoolkit/formats/holders.h"
#include "tests/support/time_bounds.h"

namespace {

using namespace test;
using QMPKI::CMSSignedData;
using testing::HasSubstr;
using testing::Not;

const ByteArray kContent("Pay 100 won to the bearer.");
// Stands for an argument left out: verify() then turns to the content or certificate that the
// message has, and a signer given this as its key has none.
const ByteArray kNothing;
constexpr char kOwnType[] = "1.2.410.999999.7";
constexpr char kSha256[] = "2.16.840.1.101.3.4.2.1";
constexpr char kSha512[] = "2.16.840.1.101.3.4.2.3";

class SignedData : public testing::Test {
protected:
    // The file serves the tests that give the content by path, and openssl's -content option. The
    // ContentInfo wrapping is set here because openssl cms reads no bare SignedData.
    SignedData() {
        writeFile("content", kContent.view());
        message.setMakeContentInfoType(true);
    }

    void addSigner(const Holder& holder) {
        message.setSignerCertNKey(holder.certificate, holder.keyFile, kKeyPassword, kSameCertAdded);
    }

    ByteArray sign() { return outputOf(message, &CMSSignedData::sign); }

    // Without -binary openssl would treat the content as text and translate its line ends, so the
    // bytes could differ from those that were signed.
    static ByteArray contentByPeer(const ByteArray& der, const std::string& options = "") {
        return opensslOn(der, "cms -verify -binary -inform DER -CAfile ca.pem " + options);
    }

    // Unless `options` say otherwise, openssl leaves the content out, adds signed attributes and
    // includes alice's certificate; -nodetach, -noattr and -nocerts turn these round one by one. A
    // further -signer and -inkey pair adds a second signer.
    static ByteArray signedByPeer(const std::string& options) {
        return opensslOn(
            kContent,
            "cms -sign -binary -outform DER -signer alice.pem -inkey alice.key " + options);
    }

    // "old.der", without extensions, which openssl 3.2 and later add unless told not to, and
    // shorter than alice's, so that it comes first in a set.
    static void makeCertificateWithoutExtensions() {
        // DER orders a set by the encoded bytes, and the length follows right after the tag, which
        // is why a shorter certificate sorts before a longer one.
        shell(
            "openssl req -new -nodes -newkey rsa:1024 -subj /CN=old -keyout old.key -out old.csr "
            "2>/dev/null && printf 'subjectKeyIdentifier = none\\n"
            "authorityKeyIdentifier = none\\n' >none.cnf && openssl x509 -req -in old.csr "
            "-signkey old.key -extfile none.cnf -outform DER -out old.der 2>/dev/null");
    }

    // Reads each signer of `received` as the signing toolkit's verification does, as alice, and
    // what `more` asks of it; stops at the first failure. Gives the time that it took.
    std::chrono::steady_clock::duration readEachSignerAsAlice(
        CMSSignedData& received, const std::function<void(int)>& more = [](int) {}) {
        const auto start = std::chrono::steady_clock::now();
        for (int signer = 0; signer < received.getSignerInfoCount() && !HasFailure(); ++signer) {
            EXPECT_EQ(outputOf(received, &CMSSignedData::getSignerCertificate, signer),
                      alice.certificate);
            // With neither content nor certificate given, both have to be found in the message, so
            // the search for the signer's certificate is part of the time measured.
            EXPECT_TRUE(received.verify(kNothing, kNothing, signer));
            EXPECT_STREQ(received.getSignerDN(signer), "cn=alice,o=Test,c=KR");
            more(signer);
        }
        return std::chrono::steady_clock::now() - start;
    }

    // A damaged message may be refused by decode(), by an exception from verify() or by a plain
    // false. All three count as not verifying; an exception of another type still ends the test.
    static bool verifies(const ByteArray& der, const ByteArray& content = kNothing) {
        try {
            CMSSignedData received;
            received.decode(der);
            return received.verify(content, kNothing, 0);
        } catch (const QMPKI::PKIException&) {
            return false;
        }
    }

    // The serial has its top bit set, so its DER INTEGER is 02 03 00 80 01, with a zero byte in
    // front to keep it positive. The getter is expected to give 8001, without that byte.
    const Holder alice = makeHolder("alice", kForSigning, "-set_serial 0x8001");
    CMSSignedData message;
};

// Equal bytes can be asked for because RSA signatures with PKCS#1 v1.5 padding are deterministic.
// Signed attributes would bring in the signing time and spoil this, hence -noattr.
TEST_F(SignedData, PlainestMessageIsThePeersByteForByte) {
    message.setContent("content", nullptr, true);
    message.setSignerCertNKey("alice.der", "alice.p8", kKeyPassword, kSameCertAdded);
    const ByteArray wrapped = sign();
    EXPECT_EQ(wrapped, signedByPeer("-nodetach -noattr"));

    CMSSignedData bare;
    // The same message by other means: content, certificate and key as bytes instead of file
    // names, and the data type spelled out, which has to equal the null type above.
    bare.setContent(kContent, "1.2.840.113549.1.7.1", true);
    bare.setSignerCertNKey(alice.certificate, alice.keyFile, kKeyPassword, kSameCertAdded);
    const ByteArray der = outputOf(bare, &CMSSignedData::sign);
    // A ContentInfo is a sequence of the signedData OID and the SignedData under tag [0], so
    // wrapping the bare form by hand must give the first result.
    EXPECT_EQ(wrapped, element(0x30, hexArray("06092a864886f70d010702") + element(0xA0, der)));
    EXPECT_TRUE(verifies(der));
}

TEST_F(SignedData, StreamedAndWholeMessagesAreThePeersByteForByte) {
    constexpr char kSignedDataHeader[] = "06092a864886f70d010702";
    for (const size_t size : {26, 200, 70'000}) {  // One, two and three length octets.
        std::string text;
        for (size_t i = 0; i < size; ++i) {
            text.push_back(static_cast<char>('a' + i % 26));
        }
        const ByteArray content{std::string_view(text)};
        // Replaces the fixture's file, since both messages below read their content from that
        // path.
        writeFile("content", content.view());
        const ByteArray peer =
            opensslOn(content,
                      "cms -sign -binary -outform DER -signer alice.pem -inkey alice.key "
                      "-nodetach -noattr");
        for (const bool inContentInfo : {true, false}) {
            // Two messages with the same settings, one for each way of signing, so that neither
            // result can lean on state left by the other.
            CMSSignedData messages[2];
            for (CMSSignedData& each : messages) {
                each.setMakeContentInfoType(inContentInfo);
                each.setContent("content", nullptr, true);
                each.setSignerCertNKey("alice.der", "alice.p8", kKeyPassword, kSameCertAdded);
            }
            ByteArray der = outputOf(messages[0], &CMSSignedData::sign);
            ByteArray head;
            ByteArray tail;
            // Gives the bytes that go before and after the content instead of the whole message.
            // The lengths in the head already count the content, so the three pieces joined must
            // equal what sign() gives.
            messages[1].signAround(&head, &tail);
            EXPECT_EQ(head + content + tail, der) << size;
            // openssl's message has the ContentInfo around it; the bare form gets one here so that
            // both rounds compare with the same peer message.
            if (!inContentInfo) {
                der = element(0x30, hexArray(kSignedDataHeader) + element(0xA0, der));
            }
            EXPECT_EQ(der, peer) << size << inContentInfo;
        }
    }
}

TEST_F(SignedData, PeerVerifiesEveryDigestAndSize) {
    addSigner(alice);
    // The sizes sit where the DER length changes form: 128 is the first that needs the long form
    // (81 80), and 256 the first that needs two bytes for the number (82 01 00).
    const std::pair<AlgorithmType, unsigned> cases[] = {{kAlgSha1WithRsa, 1},
                                                        {kAlgSha256WithRsa, 128},
                                                        {kAlgSha384WithRsa, 256},
                                                        {kAlgSha512WithRsa, 70'000}};
    for (const auto& [algorithm, size] : cases) {
        ByteArray content;
        content.resize(size);
        // The signer added before the loop and the ContentInfo setting have to outlive clear(),
        // since neither is set again. The peer gets alice's certificate through -certfile, so this
        // check does not depend on the message carrying it.
        message.clear();
        message.setSignatureAlgorithm(algorithm);
        message.setContent(content, nullptr, true);
        EXPECT_EQ(contentByPeer(sign(), "-certfile alice.pem"), content) << algorithm;
    }
    // No digest was set, so the one reported follows from the signature algorithm of the last
    // round.
    EXPECT_STREQ(message.getDigestAlgorithmOID(0), kSha512);
}

TEST_F(SignedData, SeveralSignersShareAttributesAndTheFirstOnesDigest) {
    const long long localNoon = 1'700'049'600;  // 2023-11-15 12:00:00.
    addSigner(alice);
    // Bob's certificate is signed with SHA-512, which would suggest that digest for him, but he
    // has to take the one of alice, who was added first.
    addSigner(makeHolder("bob", kForSigning, "-sha512"));
    message.setContent(kContent, kOwnType, false);
    // Names signers by key identifier instead of issuer and serial number. That makes each
    // SignerInfo version 3, and it is why getSignerInfoIAS() is refused further down.
    message.setSignerIdentifierMode(true);
    // The number is read as local time: noon in Korea is 03:00 GMT, which is what the peer prints,
    // while getSigningTime() gives noon back.
    message.setSigningTime(&localNoon);
    message.addSignedAttribute("1.2.3", hexArray("020101"));
    message.addSignedAttribute("1.2.3", hexArray("020102"));
    // The three calls make one attribute with two values: an empty value adds none, as the refusal
    // of value index 2 below shows.
    message.addSignedAttribute("1.2.3", kNothing);
    message.addTimeStampToken(hexArray("3003020107"));
    message.setCRL(makeCrl());
    const ByteArray der = sign();

    EXPECT_EQ(contentByPeer(der, "-content content"), kContent);
    const ByteArray printed = opensslOn(der, "cms -cmsout -print -inform DER");
    EXPECT_THAT(printed.c_str(), HasSubstr("UTCTIME:Nov 15 03:00:00 2023 GMT"));
    // The space after the name matters: bob's certificate in the printout has
    // sha512WithRSAEncryption, which must not count as a match.
    EXPECT_THAT(printed.c_str(), Not(HasSubstr("algorithm: sha512 ")));

    CMSSignedData received;
    received.decode(der);
    EXPECT_EQ(received.getCMSVersion(), 3);
    EXPECT_STREQ(received.getContentType(), kOwnType);
    EXPECT_EQ(outputOf(received, &CMSSignedData::getCRL, 0),
              ByteArray(openssl("crl -in crl.pem -outform DER")));
    ASSERT_EQ(received.getSignerInfoCount(), 2);
    for (const int signer : {0, 1}) {
        EXPECT_TRUE(received.verify(kContent, kNothing, signer));
        EXPECT_EQ(received.getSignerInfoVersion(signer), 3);
        EXPECT_STREQ(received.getSigningTime(signer), "2023-11-15 12:00:00");
        // Four are the content type, the message digest, the signing time and 1.2.3 with its
        // values together.
        EXPECT_EQ(received.getSignedAttributeCount(signer), 4);
        EXPECT_EQ(outputOf(received, &CMSSignedData::getTimeStampToken, 0, signer),
                  hexArray("3003020107"));
    }
    ByteArray type;
    ByteArray value;
    // The indexes are value, attribute and signer. Attribute 0 is 1.2.3 although it was not the
    // first one set: its encoding holds 12 bytes, fewer than the others, so DER sorts it to the
    // front.
    received.getSignedAttribute(&type, &value, 1, 0, 0);
    EXPECT_EQ(type, "1.2.3");
    EXPECT_EQ(value, hexArray("020102"));
    EXPECT_FAILURE(PKIException, 4023, "SignedAttribute value 꺼내기",
                   received.getSignedAttribute(&value, "1.2.3", 2, 0));
    EXPECT_FAILURE(PKIException, 4022, "", received.getSignedAttribute(&type, &value, 0, 4, 0));
    // The same OID exists among the signed attributes, so this also shows that the two sets are
    // searched apart.
    EXPECT_FAILURE(PKIException, 4019, "", received.getUnsignedAttribute(&value, "1.2.3", 0, 0));
    EXPECT_FAILURE(PKIException, 4024, "", received.getTimeStampToken(&value, 1, 0));
    EXPECT_FAILURE(PKIException, 1009, "issuerAndSerialNumber 만을",
                   received.getSignerInfoIAS(&type, &value, 0));
    EXPECT_FAILURE(PKIException, 4025, "인덱스(1)가 CRL", received.getCRL(&value, 1));
}

// Covers a key that this object never sees: it hands out what is to be signed, takes the signature
// back, and then encodes the message. The encoding must carry the very attributes that were handed
// out, or the peer would refuse it.
TEST_F(SignedData, SignatureMayBeMadeElsewhere) {
    for (const bool attributes : {false, true}) {
        for (const bool hash : {false, true}) {
            CMSSignedData twoSteps;
            twoSteps.setMakeContentInfoType(true);
            twoSteps.setContent(kContent, nullptr, true);
            twoSteps.setSignerCertNKey(alice.certificate, kNothing, nullptr, kSameCertAdded);
            if (attributes) {
                twoSteps.setSigningTime(nullptr);
            }
            ByteArray toBeSigned;
            twoSteps.getTobeSigned(hash, &toBeSigned);
            // With `hash` the bytes are already a SHA-256 digest, so pkeyutl signs them as they
            // are and is told the digest's name for the padding. Otherwise dgst hashes them first.
            // Both ways must lead to the same kind of signature.
            twoSteps.setSignature(
                opensslOn(toBeSigned, hash ? "pkeyutl -sign -inkey alice.key -pkeyopt digest:sha256"
                                           : "dgst -sha256 -sign alice.key"));
            EXPECT_EQ(contentByPeer(outputOf(twoSteps, &CMSSignedData::sign)), kContent);
        }
    }
}

TEST_F(SignedData, PeersMessagesVerify) {
    // Between them these cover detached and carried content, no attributes, a signer named by key
    // identifier, and the indefinite lengths that -stream writes. One object decodes them all, so
    // nothing of an earlier message may linger.
    for (const char* options : {"", "-noattr -md sha1", "-nodetach -keyid -md sha384",
                                "-nodetach -stream -md sha512 -certfile ca.pem"}) {
        SCOPED_TRACE(options);
        message.decode(signedByPeer(options));
        // Filled beforehand because a detached message has no content to give: getContent() must
        // then leave the array as it is.
        ByteArray content = kContent;
        message.getContent(&content);
        EXPECT_EQ(content, kContent);
        EXPECT_TRUE(message.verify(kContent, kNothing, 0));
        EXPECT_STREQ(message.getSignerDN(0), "cn=alice,o=Test,c=KR");
        EXPECT_EQ(outputOf(message, &CMSSignedData::getSignerCertificate, 0), alice.certificate);
    }
    ByteArray issuer;
    ByteArray serial;
    // The last message of the loop is still loaded, and its signer is named by issuer and serial
    // number, as this call requires.
    message.getSignerInfoIAS(&issuer, &serial, 0);
    EXPECT_EQ(issuer, "cn=ca,o=Test,c=KR");
    EXPECT_EQ(serial, hexArray("8001"));
}

TEST_F(SignedData, SignerJoinsThoseOfADecodedMessage) {
    // Called for the files it writes, which the next command names.
    makeHolder("bob");
    message.decode(signedByPeer("-nodetach -stream -signer bob.pem -inkey bob.key -md sha512"));
    EXPECT_TRUE(message.verify(kNothing, kNothing, 1));
    addSigner(makeHolder("carol"));
    // With -verify, -signer names a file to write the signers' certificates to, so the count below
    // shows that the peer found all three signers.
    EXPECT_EQ(contentByPeer(sign(), "-signer signers.pem"), kContent);
    EXPECT_EQ(shell("grep -c BEGIN signers.pem"), "3\n");
    // Carol is still set as a signer, and signing again adds her once more to the message, which
    // already holds three.
    sign();
    EXPECT_EQ(message.getSignerInfoCount(), 4);
}

TEST_F(SignedData, ChangedMessageNeverVerifies) {
    // Skips the eight characters of "Modulus=" in front of the digits.
    const ByteArray modulus = hexArray(openssl("x509 -in alice.pem -noout -modulus").substr(8));
    for (const bool attributes : {false, true}) {
        const ByteArray der = signedByPeer(attributes ? "-nodetach" : "-nodetach -noattr");
        // Makes sure that the refusals below come from the change and not from a message that was
        // bad to begin with.
        ASSERT_TRUE(verifies(der));
        message.decode(der);
        std::vector parts{kContent, modulus,
                          outputOf(message, &CMSSignedData::getSignerInfoSignature, 0)};
        for (int index = 0; index < message.getSignedAttributeCount(0); ++index) {
            ByteArray type;
            ByteArray value;
            message.getSignedAttribute(&type, &value, 0, index, 0);
            // The value is searched for with its SET header, as it stands in the attribute. The
            // OID of the content type, for one, also occurs outside the attributes, where the bare
            // bytes would match too.
            parts.push_back(element(0x31, value));
        }
        for (const ByteArray& part : parts) {
            // The true content is passed as well, and it must not rescue a message whose own
            // content was changed.
            EXPECT_FALSE(verifies(withChanged(der, part), kContent)) << platform::toHex(part);
        }
    }
    // A message that has certificates but no signers. Verifying must fail with an error, as there
    // is no signature to speak of.
    message.decode(ByteArray(openssl("crl2pkcs7 -nocrl -certfile alice.pem -outform DER")));
    EXPECT_EQ(message.getSignerInfoCount(), 0);
    EXPECT_FAILURE(PKIException, 4016, "", (void)message.verify(kContent, alice.certificate, 0));
}

TEST_F(SignedData, DetachedVerificationNeedsContentAndCertificate) {
    message.decode(signedByPeer("-nocerts"));
    EXPECT_EQ(message.getSignerDN(0), nullptr);
    EXPECT_TRUE(message.verify(kContent, alice.certificate, 0));
    EXPECT_FALSE(message.verify(kContent, makeHolder("bob").certificate, 0));
    EXPECT_FAILURE(PKIException, 4005, "원문데이터",
                   (void)message.verify(kNothing, alice.certificate, 0));
    EXPECT_FAILURE(PKIException, 4006, "서명자 인증서",
                   (void)message.verify(kContent, kNothing, 0));
    // With signed attributes the content is compared through its digest, and a mismatch is an
    // exception. Without them, as further down, wrong content just makes the signature fail and
    // the answer is false.
    EXPECT_FAILURE(PKIException, 4027, "Hash", (void)message.verify("other", alice.certificate, 0));

    // The bytes are the OID of the message digest attribute. Once changed, the attribute cannot be
    // found, which is reported apart from a digest that differs.
    message.decode(withChanged(signedByPeer(""), hexArray("06092a864886f70d010904")));
    EXPECT_FAILURE(PKIException, 4008, "꺼내는데", (void)message.verify(kContent, kNothing, 0));

    // A content given with the message is the one that a verification without any means, unless
    // the message carries its own.
    message.decode(signedByPeer(""), kContent);
    EXPECT_TRUE(message.verify(kNothing, kNothing, 0));
    EXPECT_FAILURE(PKIException, 4027, "Hash", (void)message.verify("other", kNothing, 0));
    message.decode(signedByPeer(""), "other");
    EXPECT_FAILURE(PKIException, 4027, "Hash", (void)message.verify(kNothing, kNothing, 0));
    // The content carried inside wins over the one handed to decode(), so the wrong one here does
    // no harm.
    message.decode(signedByPeer("-nodetach"), "other");
    EXPECT_TRUE(message.verify(kNothing, kNothing, 0));

    message.decode(signedByPeer("-noattr"));
    EXPECT_TRUE(message.verify(kContent, kNothing, 0));
    EXPECT_FALSE(message.verify("other", kNothing, 0));
    EXPECT_EQ(message.getSigningTime(0), nullptr);
    ByteArray value;
    EXPECT_FAILURE(PKIException, 4020, "", message.getSignedAttribute(&value, "1.2.3", 0, 0));
    EXPECT_FAILURE(PKIException, 4017, "", message.getTimeStampToken(&value, 0, 0));
}

TEST_F(SignedData, ACertificateWithoutExtensionsDoesNotHideTheSigners) {
    makeCertificateWithoutExtensions();
    for (const bool withSigner : {true, false}) {
        CMSSignedData sent;
        sent.setIncludeSignerCert(withSigner);
        sent.setContent(kContent, nullptr, true);
        sent.setSignerCertNKey(alice.certificate, alice.keyFile, kKeyPassword, kSameCertAdded);
        sent.setCertificate("old.der", kSameCertAdded);
        message.decode(outputOf(sent, &CMSSignedData::sign));
        // The test means something only if the certificate without extensions comes first, so that
        // a search for the signer meets it before alice's.
        ASSERT_EQ(outputOf(message, &CMSSignedData::getCertificate, 0), fileArray("old.der"));
        if (withSigner) {
            EXPECT_TRUE(message.verify(kNothing, kNothing, 0));
            EXPECT_STREQ(message.getSignerDN(0), "cn=alice,o=Test,c=KR");
        } else {
            // The one that cannot be read may be the signer's.
            EXPECT_FAILURE(PKIException, 3002, "Extension",
                           (void)message.verify(kNothing, kNothing, 0));
        }
    }
}

// Reading every certificate again for each signer would take 17 seconds for 600 of each, and hours
// for a message of some megabytes.
TEST_F(SignedData, ManySignersAmongManyCertificatesAreFoundInTimeThatGrowsWithTheirNumber) {
    makeCertificateWithoutExtensions();
    constexpr int kEach = 600;
    message.setContent(kContent, nullptr, true);
    for (int i = 0; i < kEach; ++i) {
        // Every one of these sorts before alice's certificates, so a search that started over for
        // each signer would pass 600 of them each time.
        message.setCertificate("old.der", kSameCertAdded);
        addSigner(alice);
    }
    CMSSignedData received;
    received.decode(sign());
    ASSERT_EQ(received.getSignerInfoCount(), kEach);
    EXPECT_LT(readEachSignerAsAlice(received), test::timeBound(std::chrono::seconds(10)));
}

// The elements that a DER element holds, in their order.
std::vector<ByteArray> partsOf(const ByteArray& der) {
    const platform::ByteView bytes = der.view();
    std::vector<ByteArray> parts;
    // Starts behind the outer header: 30 82 01 0a has two further length bytes, so the first
    // element is at 2 + 2 = 4. Expects tags of one byte and definite lengths, and at least a tag
    // and a length in `der`.
    for (size_t at = bytes[1] < 0x80 ? 2 : 2 + (bytes[1] & 0x7F); at < bytes.size();) {
        size_t header = 2;
        size_t size = bytes[at + 1];
        // In the long form the low seven bits count the length bytes. For 82 01 0a the header
        // grows to 4 and the size becomes 0x010a, 266.
        if (size >= 0x80) {
            header += size & 0x7F;
            size = 0;
            for (size_t i = at + 2; i < at + header; ++i) {
                size = size << 8 | bytes[i];
            }
        }
        parts.emplace_back(bytes.subspan(at, header + size));
        at += header + size;
    }
    return parts;
}

// `message`, a ContentInfo, with its one SignerInfo there `count` times. With `numbered`, each
// copy names its digest with its number as parameters, which no signature covers.
ByteArray withSignerRepeated(const ByteArray& message, int count, bool numbered = false) {
    // Goes down through the ContentInfo and its [0] to the fields of the SignedData, the last of
    // which is the set of SignerInfos. Each level is wrapped anew at the end, because its length
    // changes with the number of copies.
    const std::vector<ByteArray> outer = partsOf(message);
    std::vector<ByteArray> fields = partsOf(partsOf(outer[1])[0]);
    const ByteArray signer = partsOf(fields.back())[0];
    ByteArray signers;
    for (int i = 0; i < count; ++i) {
        if (!numbered) {
            signers += signer;
            continue;
        }
        std::vector<ByteArray> parts = partsOf(signer);
        const ByteArray number = hexArray(platform::printfFormat("%08x", i));
        // The third field of a SignerInfo is its digest algorithm: the OID stays and the
        // parameters become an INTEGER. Eight hex digits give each number four bytes, as in 02 04
        // 00 00 00 01 for 1, so the copies are equally long and already in ascending order.
        parts[2] = element(0x30, partsOf(parts[2])[0] + element(0x02, number));
        ByteArray each;
        for (const ByteArray& part : parts) {
            each += part;
        }
        signers += element(0x30, each);
    }
    fields.back() = element(0x31, signers);
    ByteArray body;
    for (const ByteArray& field : fields) {
        body += field;
    }
    return element(0x30, outer[0] + element(0xA0, element(0x30, body)));
}

// Walking the list of SignerInfos to each one took 11 seconds for 16,000 signers (5 MB), and 46 for
// twice as many.
TEST_F(SignedData, EachOfManySignersIsReadInTimeThatGrowsWithTheirNumber) {
    constexpr int kCount = 20000;
    message.setContent(kContent, nullptr, true);
    message.setSigningTime(nullptr);
    addSigner(alice);
    const ByteArray single = sign();
    CMSSignedData received;
    received.decode(withSignerRepeated(single, kCount));
    ASSERT_EQ(received.getSignerInfoCount(), kCount);
    const auto took = readEachSignerAsAlice(received, [&](int signer) {
        EXPECT_NE(received.getSigningTime(signer), nullptr);
        EXPECT_EQ(received.getSignerInfoVersion(signer), 1);
    });
    // The reading stops at the first failure, and the time of a run cut short would prove nothing.
    ASSERT_FALSE(HasFailure());
    EXPECT_LT(took, test::timeBound(std::chrono::seconds(8)));
    EXPECT_FAILURE(PKIException, 4016, "", (void)received.getSignerInfoVersion(kCount));

    // New signers come first, and the old ones follow.
    received.setSignerIdentifierMode(true);
    received.setSignerCertNKey(alice.certificate, alice.keyFile, kKeyPassword, kSameCertAdded);
    outputOf(received, &CMSSignedData::sign);
    ASSERT_EQ(received.getSignerInfoCount(), kCount + 1);
    EXPECT_EQ(received.getSignerInfoVersion(0), 3);
    EXPECT_EQ(received.getSignerInfoVersion(kCount), 1);

    // Going from 20,001 signers to one must drop whatever was kept to find them quickly; index 1
    // was valid a moment ago and has to be refused now.
    received.decode(single);
    EXPECT_TRUE(received.verify(kNothing, kNothing, 0));
    EXPECT_FAILURE(PKIException, 4016, "", (void)received.getSignerInfoVersion(1));
}

// Counting each digest identifier among those before it took 8 seconds for a co-signature over
// 40,000 signers who named their digest each with other parameters.
TEST_F(SignedData, CoSigningOverManySignersTakesTimeThatGrowsWithTheirNumber) {
    constexpr int kCount = 40000;
    message.setContent(kContent, nullptr, true);
    addSigner(alice);
    CMSSignedData received;
    received.setMakeContentInfoType(true);
    received.decode(withSignerRepeated(sign(), kCount, true));
    // The parameters are outside what is signed, so the last copy verifies like the original. This
    // also settles that the co-signature starts from a message that was read properly.
    ASSERT_TRUE(received.verify(kNothing, kNothing, kCount - 1));
    received.setSignerCertNKey(alice.certificate, alice.keyFile, kKeyPassword, kSameCertAdded);
    const auto start = std::chrono::steady_clock::now();
    const ByteArray der = outputOf(received, &CMSSignedData::sign);
    EXPECT_LT(std::chrono::steady_clock::now() - start, test::timeBound(std::chrono::seconds(3)));
    // Each different one is there once: the new signer's is the first one's.
    EXPECT_EQ(partsOf(partsOf(partsOf(partsOf(der)[1])[0])[1]).size(), kCount + 1);
}

TEST_F(SignedData, CertificatesAreComparedAsAsked) {
    message.setCertificate(alice.certificate, kSameCertRefused);
    // The same certificate, now by file name: skipping passes over it in silence where refusing,
    // next, throws.
    message.setCertificate("alice.der", kSameCertSkipped);
    EXPECT_FAILURE(PKIException, 1009, "이미 서명에",
                   message.setCertificate(alice.certificate, kSameCertRefused));
    EXPECT_EQ(message.getCertificateCount(), 1);

    const ByteArray root = authority().certificate;
    // The list expects a sequence of certificates, hence the wrapping of a single one. It is
    // shared by the whole process, not tied to this message.
    CAList::load(element(0x30, root));
    QMPKI::X509Certificate certificate;
    certificate.decode(alice.certificate);
    message.addAllCACertificate(&certificate, kSameCertAdded);  // The issuer is also the root.
    // Alice's certificate, her issuer's and the root's: the last two are the same one, entered
    // twice because duplicates were allowed.
    EXPECT_EQ(message.getCertificateCount(), 3);
    ByteArray out = outputOf(message, &CMSSignedData::getCertificate, 0);
    // Index 0 is not the certificate added first, as the set is kept in DER order.
    EXPECT_EQ(out, root);
    EXPECT_FAILURE(PKIException, 1009, "요청한  인덱스(-1)", message.getCertificate(&out, -1));
    EXPECT_FAILURE(PKIException, 4025, "인증서 갯수", message.getCertificate(&out, 3));
    // The array held the root from before; a failed call must leave it empty, not with an old
    // certificate that could pass for the answer.
    EXPECT_TRUE(out.isEmpty());
}

TEST_F(SignedData, IncompleteOrUnsupportedSigningIsRefused) {
    ByteArray out;
    // Neither signer nor content is set yet, and the missing key is reported first. The steps
    // below supply one thing at a time to reach the next refusal.
    EXPECT_FAILURE(PKIException, 4007, "개인키가", sign());
    EXPECT_FAILURE(PKIException, 4007, "인증서가", message.getTobeSigned(true, &out));
    EXPECT_FAILURE(PKIException, 1008, "content 가", message.setContent(kNothing, nullptr, true));
    EXPECT_FAILURE(PKIException, 2001, "ASN1 Error", message.setContent(kContent, "no", true));
    EXPECT_FAILURE(PKIException, 2001, "ASN1 Error", message.setCRL(alice.certificate));
    EXPECT_FAILURE(PKIException, 2008, "OID(1.2.840.10045.4.1)",
                   message.setSignatureAlgorithm(kAlgEcdsaWithSha1));
    addSigner(alice);
    EXPECT_FAILURE(PKIException, 2007, "서명할 원본", sign());
    message.setContent(kContent, nullptr, true);
    // This algorithm is accepted when set and refused when signing, whereas the signature
    // algorithm above is refused at once.
    message.setDigestAlgorithm(kAlgMd5);
    EXPECT_FAILURE(PKIException, 2008, "OID(1.2.840.113549.2.5)", sign());
    message.setDigestAlgorithm(kAlgSha256);
    // The refusals before must leave the message usable: with a supported digest it signs without
    // being set up again.
    sign();
    EXPECT_STREQ(message.getDigestAlgorithmOID(0), kSha256);
    addSigner(makeHolder("bob", kForSigning, "-sha224"));
    EXPECT_FAILURE(PKIException, 2008, "OID(1.2.840.113549.1.1.14)", sign());
}

TEST(Decoding, OtherContentTypesAreNamed) {
    const std::pair<const char*, const char*> cases[] = {
        {"2a864886f70d010703", "EnvelopedData 형식입니다. CMSEnvelopedData 클래스를"},
        {"2a864886f70d010705", "DigestedData 형식입니다. CMSDigestedData 클래스를"},
        {"2a864886f70d010706", "EncryptedData 형식은 지원하지 않습니다."},
        {"2a864886f70d0109100102", "AuthenticatedData 형식은 지원하지 않습니다."},
        {"2a03", "알수 없는 PKCS#7 데이타 타입(1.2.3)입니다."}};
    CMSSignedData message;
    for (const auto& row : cases) {
        // The content is a mere NULL, so the refusal has to come from the type alone, before
        // anything inside is read. In the last row 2a is 1.2, as 40 * 1 + 2, and 03 follows.
        const ByteArray der = element(0x30, element(6, hexArray(row.first)) + hexArray("a0020500"));
        EXPECT_FAILURE(PKIException, 4001, row.second, message.decode(der));
    }
    // Nothing at all, a tag without a length, an indefinite length with nothing after it, and a
    // signedData type whose [0] is empty.
    for (const char* digits : {"", "30", "3080", "300d06092a864886f70d010702a000"}) {
        EXPECT_FAILURE(ASN1DecodingException, 2001, "ASN1 Error", message.decode(hexArray(digits)));
    }
}

}  // namespace
