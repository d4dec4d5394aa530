/*
 * Signs, decrypts and opens CMS messages with keys on a software token, and checks the results
 * against openssl or the toolkit's software keys. The fixture logs in and keeps the same bytes in
 * a member and in a file, so that the token and openssl work on equal input. A test imports a
 * holder's pair and names it by the key id it gets back, while openssl uses the holder's files.
 * Token rules alter what C_Sign returns, to show what the toolkit does with a faulty signature.
 */
#include "keystead/cltk/cms.h"
#include "keystead/cltk/crypt.h"
#include "keystead/kit/der.h"
#include "tests/keystead/token/token_test.h"

namespace test::tokens {
namespace {

using namespace keystead::cltk;
namespace der = keystead::kit::der;

class Crypto : public Token {
protected:
    void SetUp() override {
        logIn();
        writeFile("data", data.view());
    }

    const ByteString data = "the data";
};

TEST_F(Crypto, SignatureDigestFollowsTheCertificateAndVerifyKnowsOnlySha1) {
    // Verification hashes with SHA-1 whatever the certificate says, so a correct SHA-256 signature
    // gets 5009 just as a wrong one does.
    for (const auto& [digest, verified] :
         {std::pair<std::string, int>{"sha1", 0}, {"sha256", 5009}}) {
        const ByteString keyId = import(makeHolder(digest, "-" + digest));
        ASSERT_EQ(CLTK_PKCS11_Sign(ctx, Input(keyId), Input(data), &out), 0) << errorText();
        // RSA signatures with PKCS#1 v1.5 padding are deterministic, so the token's bytes can be
        // compared with those of openssl.
        EXPECT_EQ(out.bytes(),
                  ByteString(openssl("dgst -" + digest + " -sign " + digest + ".pem data")));
        EXPECT_EQ(CLTK_PKCS11_Verify(ctx, Input(keyId), Input(data), &out), verified);
        EXPECT_EQ(CLTK_PKCS11_Verify(ctx, Input(keyId), text("other"), &out), 5009);
        EXPECT_THAT(errorText(), HasSubstr("(CKR_SIGNATURE_INVALID[0xc0])"));
    }
    EXPECT_EQ(CLTK_PKCS11_Sign(ctx, text("no such key"), Input(data), &out), 8019);
}

// A token's signature must verify with the pair's certificate, which is what others check it
// with: neither a garbled signature nor a certificate of another key passes, bare or in a message.
TEST_F(Crypto, ASignatureThatTheCertificateRefutesIsRefused) {
    const ByteString keyId = import(makeHolder("sha256", "-sha256"));
    token.setRules("garble C_Sign");
    EXPECT_EQ(CLTK_PKCS11_Sign(ctx, Input(keyId), Input(data), &out), 5008);
    EXPECT_THAT(errorText(), HasSubstr("공개키로 검증되지 않습니다."));
    EXPECT_NE(CLTK_PKCS11_SignData(ctx, Input(keyId), Input(data), &out), 0);
    // Lifting the rule shows that the key itself is sound and that the refusal came from the
    // altered signature.
    token.setRules("");
    ASSERT_EQ(CLTK_PKCS11_Sign(ctx, Input(keyId), Input(data), &out), 0) << errorText();
    EXPECT_EQ(out.bytes(), ByteString(openssl("dgst -sha256 -sign sha256.pem data")));

    makeHolder("other", "-sha256");
    const std::string id = platform::toHex(keyId);
    // Replaces the certificate under the same id and leaves the private key alone. The token now
    // signs correctly, but for a key that the certificate does not contain.
    token.tool("--delete-object --type cert --id " + id);
    token.tool("--write-object other.der --type cert --id " + id);
    EXPECT_EQ(CLTK_PKCS11_Sign(ctx, Input(keyId), Input(data), &out), 5008);
    EXPECT_NE(CLTK_PKCS11_SignData(ctx, Input(keyId), Input(data), &out), 0);
}

// About one signature in 256 begins with a zero byte, which some tokens leave out.
TEST_F(Crypto, ASignatureThatTheTokenShortenedIsHandedOnAtFullLength) {
    const ByteString keyId = import(makeHolder("sha256", "-sha256"));
    ByteString message;
    ByteString full;
    // The same message always gives the same signature, so each try needs a new text. The chance
    // that 4096 tries find no leading zero is (255/256)^4096, about one in ten million.
    for (int tries = 0; tries < 4096 && (full.empty() || full.view()[0] != 0); ++tries) {
        message = "the data " + std::to_string(tries);
        ASSERT_EQ(CLTK_PKCS11_Sign(ctx, Input(keyId), Input(message), &out), 0) << errorText();
        full = out.bytes();
    }
    ASSERT_EQ(full.view()[0], 0);
    token.setRules("trim C_Sign");
    // Equality with the untrimmed signature shows that the missing zero is put back in front; its
    // number is the same either way, but verifiers expect the modulus's full length.
    ASSERT_EQ(CLTK_PKCS11_Sign(ctx, Input(keyId), Input(message), &out), 0) << errorText();
    EXPECT_EQ(out.bytes(), full);
    writeFile("message", message.view());
    EXPECT_EQ(out.bytes(), ByteString(openssl("dgst -sha256 -sign sha256.pem message")));
}

TEST_F(Crypto, OnlyDecryptionNeedsTheLogin) {
    const ByteString keyId = import(makeHolder("km", kKmUse));
    const ByteString secret = openssl("pkeyutl -encrypt -certin -inkey km.crt -in data");
    ASSERT_EQ(CLTK_PKCS11_Decrypt(ctx, Input(keyId), Input(secret), &out), 0) << errorText();
    EXPECT_EQ(out.bytes(), data);

    ASSERT_EQ(CLTK_PKCS11_LogOut(ctx), 0);
    EXPECT_EQ(CLTK_PKCS11_Decrypt(ctx, Input(keyId), Input(secret), &out), 8024);
    // PKCS#1 v1.5 padding takes 11 bytes of the block, so a 2048-bit key, for instance, encrypts
    // at most 256 - 11 = 245 bytes, and 300 are refused.
    EXPECT_EQ(CLTK_PKCS11_Encrypt(ctx, Input(keyId), Input(ByteString::zeros(300)), &out), 5005);
    ASSERT_EQ(CLTK_PKCS11_Encrypt(ctx, Input(keyId), Input(data), &out), 0) << errorText();
    writeFile("secret", out.view());
    // The padding is random, so the ciphertext has no fixed value to compare; decrypting it with
    // the software key is the check.
    EXPECT_EQ(openssl("pkeyutl -decrypt -inkey km.pem -in secret"), data.text());
}

TEST_F(Crypto, SignedDataIsBareAndOpensslVerifiesIt) {
    const ByteString keyId = import(makeHolder("signer", kSigningUse));
    // Both functions must carry the data inside the message: openssl is given no separate content
    // and still has to print it.
    for (const auto sign : {CLTK_PKCS11_SignData, CLTK_PKCS11_SignData_NoContent}) {
        ASSERT_EQ(sign(ctx, Input(keyId), Input(data), &out), 0) << errorText();
        // The functions return the SignedData alone, so it is wrapped here in the ContentInfo,
        // type and tagged content, that openssl reads.
        writeFile("signed",
                  der::sequence({der::oid("1.2.840.113549.1.7.2"), der::explicitTag(0, out.view())})
                      .view());
        EXPECT_EQ(openssl("cms -verify -inform DER -in signed -CAfile signer.crt"), data.text());
        EXPECT_THAT(openssl("asn1parse -inform DER -in signed"), HasSubstr(":messageDigest"));
    }
}

TEST_F(Crypto, EnvelopeOpensOnlyForItsRecipient) {
    const ByteString keyId = import(makeHolder("km", kKmUse));
    makeHolder("other", kKmUse + "-subj /CN=other");
    const std::string seal = "cms -encrypt -binary -seed -outform DER -in data ";
    // The other recipient comes first, so the token's own entry has to be searched for and not
    // taken from the front.
    const ByteString envelope = openssl(seal + "other.crt km.crt");
    ASSERT_EQ(CLTK_PKCS11_DecryptData(ctx, Input(keyId), Input(envelope), &out), 0) << errorText();
    EXPECT_EQ(out.bytes(), data);
    // Code 3013 is for a well-formed envelope without an entry for this key, 3007 for input that
    // is no envelope at all.
    EXPECT_EQ(CLTK_PKCS11_DecryptData(ctx, Input(keyId), text(openssl(seal + "other.crt")), &out),
              3013);
    EXPECT_EQ(CLTK_PKCS11_DecryptData(ctx, Input(keyId), text("garbage"), &out), 3007);
}

TEST_F(Crypto, SignedAndEnvelopedDataPassesBetweenTokenAndSoftwareKeys) {
    const Holder own = makeHolder("own", "-sha256");
    const Holder peer = makeHolder("peer", "-subj /CN=peer");
    const ByteString keyId = import(own);
    const auto seal = [&] {
        return CLTK_PKCS11_SignAndEnvData(ctx, Input(keyId), Input(peer.certificate), Input(data),
                                          &out);
    };
    // Sealing takes its session key from the context and does not make one, so it fails until
    // CLTK_CRYPT_GenKeyAndIV has run.
    EXPECT_EQ(seal(), 5004);
    ASSERT_EQ(CLTK_CRYPT_GenKeyAndIV(ctx, 48), 0);
    ASSERT_EQ(seal(), 0) << errorText();
    Output content;
    Output signer;
    ASSERT_EQ(CLTK_CMS_VerifyAndDecData(ctx, kPkcs7Form, Input(peer.certificate), Input(peer.key),
                                        &out, &content, &signer),
              0)
        << errorText();
    EXPECT_EQ(content.bytes(), data);
    EXPECT_EQ(signer.bytes(), own.certificate);

    ASSERT_EQ(CLTK_CMS_SignAndEncData(ctx, kPkcs7Form, Input(peer.certificate), Input(peer.key),
                                      Input(own.certificate), text("reply"), 48, &out),
              0);
    // Empties the context's session key, which the software side has just used, so the token must
    // recover it from the message. The comparison below shows that it finds the same key and
    // stores it back.
    const auto sessionKey = std::exchange(ctx->pSessionKey, std::nullopt);
    ASSERT_EQ(CLTK_PKCS11_VerifyAndDecData(ctx, Input(keyId), &out, &content, &signer), 0);
    EXPECT_EQ(content.bytes().text(), "reply");
    EXPECT_EQ(signer.bytes(), peer.certificate);
    EXPECT_EQ(ctx->pSessionKey, sessionKey);

    // The signature stands at the end of the message, so the flipped bit leaves the content
    // decipherable and only the verification can fail.
    out.data[out.length - 40] ^= 1;  // In the signature.
    EXPECT_EQ(CLTK_PKCS11_VerifyAndDecData(ctx, Input(keyId), &out, &content, &signer), 3011);
}

}  // namespace
}  // namespace test::tokens
