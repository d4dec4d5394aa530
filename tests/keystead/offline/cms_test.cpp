/*
 * Checks the toolkit's signed, enveloped and signed-and-encrypted messages against openssl in both
 * directions: what one side makes, the other must open. The fixture's helpers put a new message in
 * out and what was recovered in content and signer, and the next call overwrites them, so a test
 * copies what it needs later. The context has a memory too: it keeps the signers of a verified
 * message and the key of an opened envelope. Bit flips and misfits then show that damage leads to
 * an error code or to unchanged content.
 */
#include "keystead/cltk/cms.h"

#include <chrono>
#include <ctime>

#include "keystead/cltk/crypt.h"
#include "keystead/kit/cms_syntax.h"
#include "keystead/kit/signed_data.h"
#include "tests/keystead/offline/toolkit.h"
#include "tests/support/time_bounds.h"

namespace test::offline {
namespace {

namespace kit = keystead::kit;

class Cms : public Toolkit {
protected:
    // openssl reads the content from this file. The members are initialised before the
    // constructor's body, so the data is ready here.
    Cms() { writeFile("data", data.view()); }

    // Of the options, 2 wraps the message in a ContentInfo and 4 leaves the content out; 1 makes
    // no difference to a plain signature.
    ByteString sign(int options, const Holder& by) {
        EXPECT_EQ(CLTK_CMS_SignData(ctx, options, Input(by.certificate), Input(by.key), Input(data),
                                    2, &out),
                  0)
            << errorText();
        return out.bytes();
    }

    // The message in out is both input and result. A refused signer leaves it as it was, and empty
    // content will do when the message carries its own.
    int addSigner(int options, const Holder& by, ByteView content) {
        return CLTK_CMS_AddSigner(ctx, options, Input(by.certificate), Input(by.key),
                                  Input(content), 1, &out);
    }

    int verify(const ByteString& message) {
        return CLTK_CMS_VerifyData(ctx, 0, Input(message), &content, &signers);
    }

    // With option 4 the third argument is input: the record points at the content to check
    // against. The parameter is a copy because the record needs a pointer that can be written
    // through.
    int verifyOver(const ByteString& message, ByteString given) {
        CLTK_BINSTR record{given.data(), static_cast<int>(given.size())};
        return CLTK_CMS_VerifyData(ctx, 4, Input(message), &record, &signers);
    }

    int envelop(int options, const Holder& recipient, int cipher) {
        return CLTK_CMS_EncryptData(ctx, options, Input(recipient.certificate), Input(data), cipher,
                                    &out);
    }

    int decrypt(const Holder& recipient, const ByteString& message) {
        return CLTK_CMS_DecryptData(ctx, Input(recipient.certificate), Input(recipient.key),
                                    Input(message), &content);
    }

    ByteString signAndEncrypt(int options) {
        EXPECT_EQ(CLTK_CMS_SignAndEncData(ctx, options, Input(a.certificate), Input(a.key),
                                          Input(b.certificate), Input(data), 48, &out),
                  0);
        return out.bytes();
    }

    int verifyAndDecrypt(int options, const ByteString& message) {
        return CLTK_CMS_VerifyAndDecData(ctx, options, Input(b.certificate), Input(b.key),
                                         Input(message), &content, &signer);
    }

    // openssl expects a ContentInfo around the message, so only messages made with option 2 can go
    // through here. The -binary option keeps it from changing line ends.
    static ByteString peer(const std::string& command, const ByteString& message) {
        writeFile("message", message.view());
        return openssl("cms -binary -inform der -in message " + command);
    }

    static ByteString peerMakes(const std::string& command) {
        return openssl("cms -binary -in data -outform der " + command);
    }

    const ByteString data = "pay 100 won\n";
    // This holder may sign but not be encrypted to, which the envelope tests use as the unfit
    // recipient. The other has no key usage, so it can do both, and its certificate is signed with
    // SHA-1.
    const Holder a = makeHolder("a", "-addext keyUsage=digitalSignature");
    const Holder b = makeHolder("b", "-sha1");
    Output content;
    Output signer;
    int signers = 0;
};

TEST_F(Cms, OpensslVerifiesOurSignaturesWhoseDigestFollowsTheCertificate) {
    EXPECT_EQ(peer("-verify -noverify", sign(2, a)), data);
    EXPECT_EQ(sign(2, a), sign(3, a));
    EXPECT_THAT(peer("-cmsout -print", sign(2, a)).str(),
                testing::ContainsRegex("digestAlgorithms:\\s+algorithm: sha256"));
    EXPECT_THAT(peer("-cmsout -print", sign(2, b)).str(),
                testing::ContainsRegex("digestAlgorithms:\\s+algorithm: sha1"));
    EXPECT_EQ(peer("-verify -noverify -content data", sign(6, b)), data);
    // The ContentInfo only goes in front, so the bare message is the tail of the wrapped one.
    EXPECT_TRUE(sign(2, a).text().ends_with(sign(0, a).text()));
    ASSERT_EQ(verify(sign(0, a)), 0);
    EXPECT_EQ(content.bytes(), data);

    // No data means that empty content is signed. The output still holds the text of the last
    // check, so a length of zero shows that it was replaced.
    ASSERT_EQ(CLTK_CMS_SignData(ctx, 2, Input(a.certificate), Input(a.key), nullptr, 1, &out), 0);
    EXPECT_EQ(verify(out.bytes()), 0);
    EXPECT_EQ(content.length, 0);
}

TEST_F(Cms, WeVerifyOpensslsSignatures) {
    const std::string command = "-sign -nodetach -signer a.crt -inkey a.pem ";
    for (const char* options : {"-noattr", "-stream", "-keyid", "-md sha512"}) {
        ASSERT_EQ(verify(peerMakes(command + options)), 0) << options << errorText();
        EXPECT_EQ(content.bytes(), data);
    }
    EXPECT_EQ(verify(peerMakes(command + "-nocerts")), 3005);

    const ScopedVariable zone("TZ", "KST-9");
    int seconds = 0;
    char local[15];
    // The message without certificates failed just before, yet the signer is still there: the
    // context keeps what the last successful check found, here the one with SHA-512 and its
    // signing time.
    ASSERT_EQ(CLTK_CMS_GetSignerCert(ctx, 0, &signer, &seconds), 0);
    ASSERT_EQ(CLTK_CMS_GetSignerCert2(ctx, 0, &signer, local), 0);
    EXPECT_EQ(signer.bytes(), a.certificate);
    EXPECT_NEAR(seconds, static_cast<double>(std::time(nullptr)), 600);
    EXPECT_EQ(local + std::string("\n"),
              shell("date +%Y%m%d%H%M%S -d @" + std::to_string(seconds)));
}

TEST_F(Cms, GivenContentMustBeTheSignedContent) {
    for (const int options : {0, 4}) {
        const ByteString message = sign(options, a);
        EXPECT_EQ(verifyOver(message, data), 0);
        EXPECT_EQ(verifyOver(message, "pay 900 won\n"), 3003);
        EXPECT_EQ(addSigner(options, b, ByteString("pay 900 won\n")), 3003);
        EXPECT_THAT(errorText(), HasSubstr("잘못된 서명을 추가할 서명 메시지입니다."));
        EXPECT_EQ(out.bytes(), message);
    }
    // This is the message from the turn with option 4. It holds no content, so nobody can check it
    // or add a signer without being given the right one.
    EXPECT_EQ(verify(out.bytes()), 3003);
    EXPECT_EQ(addSigner(4, b, {}), 3003);
    EXPECT_EQ(addSigner(4, b, data), 0);
    EXPECT_EQ(verifyOver(out.bytes(), data), 0);
}

TEST_F(Cms, SignersKeepTheOrderOfSigning) {
    int seconds = -1;
    EXPECT_EQ(CLTK_CMS_GetSignerCert(ctx, 0, &signer, &seconds), 3005);
    // Both orders are tried because sorting the signers would get one of them right by chance.
    for (const auto& [first, second] : {std::pair(a, b), std::pair(b, a)}) {
        sign(0, first);
        // The message starts out bare, and adding the signer with option 2 wraps it for openssl.
        ASSERT_EQ(addSigner(2, second, {}), 0);
        EXPECT_EQ(peer("-verify -noverify", out.bytes()), data);
        ASSERT_EQ(verify(out.bytes()), 0);
        EXPECT_EQ(signers, 2);
        ASSERT_EQ(CLTK_CMS_GetSignerCert(ctx, 1, &signer, &seconds), 0);
        EXPECT_EQ(signer.bytes(), second.certificate);
        // The toolkit's own signatures carry no signing time, which reads as zero.
        EXPECT_EQ(seconds, 0);
    }
    EXPECT_EQ(CLTK_CMS_GetSignerCert(ctx, 2, &signer, &seconds), 7502);
    ByteString forged = out.bytes();
    forged[forged.size() - 1] ^= 1;  // The second signature.
    EXPECT_EQ(verify(forged), 3003);
}

// Comparing every SignerInfo with every certificate would take 23 seconds for 2,000 of each.
TEST_F(Cms, ManySignersAmongManyCertificatesAreFoundInTimeThatGrowsWithTheirNumber) {
    constexpr size_t kEach = 2000;
    auto raw = kit::cms::readSignedData(sign(2, a));
    // The one certificate that fits stands last, behind 2000 others, so a plain search would take
    // about 2000 × 2001, or four million, comparisons.
    raw.signatures.certificates.assign(kEach, b.certificate);
    raw.signatures.certificates.push_back(a.certificate);
    raw.signatures.signerInfos.assign(kEach, raw.signatures.signerInfos.front());
    const ByteString message = kit::cms::encodeSignedData(raw, kit::Framing::ContentInfo, true);

    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(verify(message), 0) << errorText();
    EXPECT_LT(std::chrono::steady_clock::now() - start, test::timeBound(std::chrono::seconds(10)));
    EXPECT_EQ(signers, static_cast<int>(kEach));
}

TEST_F(Cms, SigningNeedsASigningCertificateAndItsOwnKey) {
    const Holder km = makeHolder("km", "-addext keyUsage=keyEncipherment");
    EXPECT_EQ(CLTK_CMS_SignData(ctx, 2, Input(km.certificate), Input(km.key), nullptr, 1, &out),
              3000);
    EXPECT_EQ(CLTK_CMS_SignData(ctx, 2, Input(a.certificate), Input(b.key), nullptr, 1, &out),
              3002);
    EXPECT_EQ(CLTK_CMS_SignData(ctx, 2, Input(a.key), Input(a.key), nullptr, 1, &out), 1500);
}

TEST_F(Cms, ASignatureMadeElsewhereComposesAMessageWithAttributes) {
    auto message = kit::SignedData::create(data);
    const auto pending = message.prepareSigner(kit::Certificate(a.certificate), kit::Digest::Sha256,
                                               std::vector<ByteString>());
    // With signed attributes the signature covers them and not the content itself, whose digest is
    // among them.
    writeFile("attributes", pending.bytesToSign());
    message.addSigner(pending, ByteString(openssl("sha256 -sign a.pem attributes")));
    EXPECT_EQ(peer("-verify -noverify", message.encode(kit::Framing::ContentInfo)), data);
}

TEST_F(Cms, NoDamageMakesOtherContentVerify) {
    for (const ByteString& message :
         {sign(2, a), peerMakes("-sign -nodetach -signer a.crt -inkey a.pem")}) {
        forEachMisfit(message, [&](const ByteString& bad) { EXPECT_EQ(verify(bad), 3003); });
        forEachFlip(message, 1, [&](const ByteString& bad) {
            const int result = verify(bad);
            // A flip may hit a part that the signature does not cover, so success is allowed, but
            // only with the content unchanged.
            EXPECT_TRUE(result == 0 ? content.bytes() == data : result == 3003 || result == 3005);
        });
    }
    // A message without any signer does not count as verified.
    EXPECT_EQ(verify(kit::SignedData::create(data).encode(kit::Framing::Bare)), 3005);
}

TEST_F(Cms, EnvelopesOpenBothWaysAndLeaveTheirKeyInTheContext) {
    const std::pair<int, std::string> ciphers[] = {{16, "-des"}, {32, "-des3"}, {48, "-seed"}};
    for (const auto& [number, name] : ciphers) {
        ASSERT_EQ(envelop(2, b, number), 0);
        EXPECT_EQ(peer("-decrypt -inkey b.pem -recip b.crt", out.bytes()), data);
        const ByteString theirs = peerMakes("-encrypt " + name + " b.crt");
        ASSERT_EQ(decrypt(b, theirs), 0);
        EXPECT_EQ(content.bytes(), data);
        // Opening the envelope left its key and IV in the context. Encrypting the same data again
        // must therefore give the very ciphertext at the end of their message.
        ASSERT_EQ(CLTK_CRYPT_Encrypt(ctx, Input(data), &out), 0);
        EXPECT_TRUE(theirs.text().ends_with(out.bytes().text()));
    }
    for (const char* options : {"-aes128 -stream", "-rc2-40", "-des3 -keyid"}) {
        const Holder c = makeHolder("c", "-addext keyUsage=keyEncipherment");
        EXPECT_EQ(decrypt(c, peerMakes("-encrypt " + std::string(options) + " c.crt")), 0)
            << options;
    }
    ASSERT_EQ(envelop(0, b, 64), 0);
    EXPECT_EQ(decrypt(b, out.bytes()), 0);
    EXPECT_EQ(content.bytes(), data);
}

TEST_F(Cms, EachRecipientOfASetCanOpen) {
    const Holder c = makeHolder("c");
    const auto envelopFor = [&](const ByteString& set) {
        return CLTK_CMS_EncryptDataWithMultiReps(ctx, 2, Input(set), Input(data), 48, &out);
    };
    ASSERT_EQ(envelopFor(objectSet({b.certificate, c.certificate})), 0);
    EXPECT_EQ(decrypt(b, out.bytes()), 0);
    EXPECT_EQ(peer("-decrypt -inkey c.pem -recip c.crt", out.bytes()), data);
    EXPECT_EQ(envelopFor(b.certificate), 3008);
    EXPECT_EQ(envelopFor(objectSet({b.certificate, a.certificate})), 3009);
    // The index counts from zero: the unfit certificate is the second of the set.
    EXPECT_EQ(errorText(),
              "[CLTK_CMS_EncryptDataWithMultiReps] 인증서 집합에서 1번째 인증서는 "
              "잘못된 인증서 입니다. (암호화용 인증서가 아닙니다.)");
}

TEST_F(Cms, EnvelopeFailuresHaveTheirCodes) {
    // The cipher number is looked at before the recipient: the same unfit holder gives 3001 once
    // the number is a known one.
    EXPECT_EQ(envelop(2, a, 80), 5000);
    EXPECT_EQ(envelop(2, a, 48), 3001);
    EXPECT_EQ(envelop(2, b, 128), 3006);
    ASSERT_EQ(envelop(2, b, 48), 0);
    const ByteString message = out.bytes();
    EXPECT_EQ(decrypt(a, message), 3013);
    // The certificate picks out the recipient's entry, and only then does the key of another
    // holder fail to unwrap it.
    EXPECT_EQ(decrypt({b.certificate, a.key}, message), 5017);
    EXPECT_EQ(decrypt({b.certificate, "no key"}, message), 2000);
    EXPECT_EQ(decrypt(b, sign(2, a)), 3007);
    EXPECT_EQ(verifyAndDecrypt(0, message), 3003);
    forEachMisfit(message, [&](const ByteString& bad) { EXPECT_EQ(decrypt(b, bad), 3007); });
    // An envelope has no signature over its content, so some flips go unnoticed and 0 has to be
    // allowed.
    forEachFlip(message, 1, [&](const ByteString& bad) {
        EXPECT_THAT(decrypt(b, bad), testing::AnyOf(0, 3007, 3013, 5006, 5017));
    });
    // The setting stays in the context, so this comes last.
    CLTK_CRYPT_SetRSAVersion(ctx, 2);
    EXPECT_EQ(envelop(2, b, 48), 1500);
}

TEST_F(Cms, AnEnvelopeOfThePeerWithAPaddingNotWellFormedDoesNotOpen) {
    // Past a block of SEED, so that the block before the last is ciphertext, not the IV.
    const ByteString longer = "three bytes past two blocks";
    writeFile("long", longer.view());
    for (const auto& [name, block] : {std::pair<std::string, size_t>("-des3", 8), {"-seed", 16}}) {
        const ByteString message =
            openssl("cms -binary -in long -outform der -encrypt " + name + " b.crt");
        ASSERT_EQ(decrypt(b, message), 0);
        EXPECT_EQ(content.bytes(), longer);
        // The text has 27 bytes. That leaves 3 over in blocks of 8 and 11 in blocks of 16, so the
        // padding is five bytes of 5 for both ciphers.
        const auto padding = static_cast<uint8_t>(block - longer.size() % block);
        // In CBC a byte of the block before the last lands on the same byte of the padding.
        const size_t end = message.size() - block;
        // Each pair is a place counted back from the end and the value wanted there. A last byte
        // of 0, of one more than the block, or of 4 after fives is wrong, and so is 0x45 before a
        // correct 5. To turn a 5 into a 4, the ciphertext byte is XORed with 5 ^ 4 = 1.
        for (const auto& [place, value] : {std::pair<size_t, uint8_t>(1, 0),
                                           {1, static_cast<uint8_t>(block + 1)},
                                           {1, static_cast<uint8_t>(padding - 1)},
                                           {2, static_cast<uint8_t>(padding ^ 0x40)}}) {
            SCOPED_TRACE(name + ' ' + std::to_string(place) + ' ' + std::to_string(value));
            ByteString altered = message;
            altered.data()[end - place] ^= padding ^ value;
            EXPECT_EQ(decrypt(b, altered), 5006);
        }
    }
}

TEST_F(Cms, SignedAndEncryptedMessagesOpenOnlyInTheirOwnFormAndUndamaged) {
    // Option 1 chooses the single signed-and-enveloped form; without it a signed message is put
    // inside an envelope. Opening with that bit the other way round must fail, with a code that
    // depends on which form was met.
    for (const int options : {0, 1, 2, 3}) {
        const ByteString message = signAndEncrypt(options);
        ASSERT_EQ(verifyAndDecrypt(options, message), 0) << errorText();
        EXPECT_EQ(content.bytes(), data);
        EXPECT_EQ(signer.bytes(), a.certificate);
        EXPECT_EQ(verifyAndDecrypt(options ^ 1, message), options % 2 == 0 ? 3011 : 3007);
        forEachFlip(message, 7, [&](const ByteString& bad) {
            EXPECT_TRUE(verifyAndDecrypt(options, bad) != 0 || content.bytes() == data);
        });
    }
    // Inside the envelope lies the bare signed message, byte for byte.
    EXPECT_EQ(peer("-decrypt -inkey b.pem", signAndEncrypt(2)), sign(0, a));
    writeFile("message", signAndEncrypt(1).view());
    runPeer("open_signed_and_enveloped message b.key a.der opened");
    EXPECT_EQ(load("opened"), data);
}

}  // namespace
}  // namespace test::offline
