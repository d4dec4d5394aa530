/*
 * Puts certificate and key pairs on a soft token through the CLTK_PKCS11_* calls and checks what
 * is stored, read back, replaced and deleted, and what remains when a step fails. The fixture logs
 * in first, so a test body starts with an open session on ctx. Pairs go in through import(), which
 * returns the key ID that openssl computes; the labels built from that ID are then compared with
 * token.labels(). Failures are armed on the token with failWriteAfter() or setRules() just before
 * the call that is to meet them.
 */
#include "keystead/cltk/pkcs11/cryptoki.h"
#include "keystead/cltk/util.h"
#include "tests/keystead/token/token_test.h"
#include "tests/support/practice_authority.h"

namespace test::tokens {
namespace {

using keystead::CCryptoki;

class Objects : public Token {
protected:
    void SetUp() override { logIn(); }

    // What pkcs11-tool says the private key may do. Newer releases of it also name signRecover,
    // which the token grants by itself and which we neither ask for nor use.
    std::string privateKeyUsage() {
        const std::string listing = token.tool("--list-objects --type privkey");
        // Skips the six characters of "Usage:" and the blanks after it, then takes the rest of
        // that line. The first "Usage:" in the listing decides, so the token should hold a single
        // private key when this is called.
        const size_t start = listing.find_first_not_of(' ', listing.find("Usage:") + 6);
        std::string usage = listing.substr(start, listing.find('\n', start) - start);
        // Two spellings, because the name may follow another one or come first: "decrypt,
        // signRecover, unwrap" loses ", signRecover", while "signRecover, unwrap" loses
        // "signRecover, ". Either way no stray comma is left.
        for (const std::string_view told : {", signRecover", "signRecover, "}) {
            if (const size_t at = usage.find(told); at != std::string::npos) {
                usage.erase(at, told.size());
            }
        }
        return usage;
    }
};

TEST_F(Objects, ImportedPairsAreLabelledListedAndDeleted) {
    const auto subscriber = PracticeAuthority().issuePairs();
    const ByteString kmId = import(subscriber.km.certificate, subscriber.km.key);
    // Asked before the signing pair is written, while the key management key is still the only
    // private key listed.
    EXPECT_EQ(privateKeyUsage(), "decrypt, unwrap");
    const ByteString signId = import(subscriber.sign.certificate, subscriber.sign.key);
    EXPECT_EQ(token.labels(), both(labelsOf("SIGN", signId, true), labelsOf("KM", kmId)));
    EXPECT_THAT(token.tool("--list-objects --type data"), HasSubstr("'Licensed PKI Application'"));

    int kind = 0;
    Output dn;
    Output keyId;
    for (const int index : {0, 1}) {
        ASSERT_EQ(CLTK_PKCS11_GetCertInfo(ctx, index, &kind, &dn, &keyId), 0);
        EXPECT_EQ(platform::toUtf8(dn.bytes().text()), subscriber.subject);
        // The listing may come in either order: kind tells which pair the index gave, and 1 is the
        // signing one.
        EXPECT_EQ(keyId.bytes(), kind == 1 ? signId : kmId);
        ASSERT_EQ(CLTK_PKCS11_ReadCert(ctx, &keyId, &out), 0);
        EXPECT_EQ(out.bytes(),
                  ByteString((kind == 1 ? subscriber.sign : subscriber.km).certificate));
    }
    EXPECT_EQ(CLTK_PKCS11_GetCertInfo(ctx, 2, &kind, &dn, &keyId), 8012);

    ASSERT_EQ(CLTK_PKCS11_ReadRandomForVID(ctx, Input(signId), &out), 0);
    EXPECT_EQ(
        CLTK_VID_Verify(ctx, Input(subscriber.sign.certificate), &out, subscriber.idn.c_str()), 0);
    // A random object is stored with the signing pair only, as the expected labels above also say,
    // so the same read for the other key ID is refused.
    EXPECT_EQ(CLTK_PKCS11_ReadRandomForVID(ctx, Input(kmId), &out), 8019);
    EXPECT_THAT(errorText(), HasSubstr("획득하고자 하는 random 객체가 토큰에 없습니다."));

    EXPECT_EQ(CLTK_PKCS11_DeleteCertAndPriKey(ctx, Input(signId)), 0);
    // Deleting a pair that is already gone counts as success; a retry after a partial deletion
    // relies on this.
    EXPECT_EQ(CLTK_PKCS11_DeleteCertAndPriKey(ctx, Input(signId)), 0);
    EXPECT_EQ(token.labels(), labelsOf("KM", kmId));
}

TEST_F(Objects, UnfitPairsAreRefusedBeforeAnyWrite) {
    const Holder stored = makeHolder("stored");
    const Holder authority = makeHolder("authority", "-addext keyUsage=keyCertSign");
    const ByteString keyId = import(stored);
    // From here on the first write would fail and use up the armed failure. It is still pending at
    // the end, which proves that none of the three refusals got as far as writing.
    token.failWriteAfter(0);
    const auto write = [&](const Holder& certificate, const Holder& key) {
        return CLTK_PKCS11_WriteCertAndPriKey(ctx, Input(certificate.certificate), Input(key.key));
    };
    // The refusals are, in turn, for a pair that is already stored, a key that does not belong to
    // the certificate, and a certificate whose key usage is just keyCertSign.
    EXPECT_EQ(write(stored, stored), 8020);
    EXPECT_EQ(write(stored, authority), 2003);
    EXPECT_EQ(write(authority, authority), 1500);
    EXPECT_TRUE(token.hasPendingFailure());
}

TEST_F(Objects, FailedImportLeavesNothing) {
    const auto pair = PracticeAuthority().issuePairs().sign;
    // A signing pair makes four objects: random, certificate, private key and public key. Letting
    // 0, 1, 2 or 3 writes through breaks the import at each of them, and what was written before
    // the break must be taken back.
    for (int writes = 0; writes < 4; ++writes) {
        token.failWriteAfter(writes);
        EXPECT_EQ(CLTK_PKCS11_WriteCertAndPriKey(ctx, Input(pair.certificate), Input(pair.key)),
                  8018);
        EXPECT_THAT(token.labels(), IsEmpty()) << writes;
    }
}

TEST_F(Objects, DeletionThatCannotSearchIsNoSuccess) {
    const ByteString keyId = import(makeHolder("a"));
    token.setRules("fail C_FindObjects 0 0x30");
    EXPECT_EQ(CLTK_PKCS11_DeleteCertAndPriKey(ctx, Input(keyId)), 8012);
    EXPECT_THAT(errorText(),
                HasSubstr("fnc=C_FindObjects, err=private key 객체를 찾는데 실패하였습니다."));
    token.setRules("fail C_GetAttributeValue 0 0x30");
    EXPECT_EQ(CLTK_PKCS11_DeleteCertAndPriKey(ctx, Input(keyId)), 8013);
    // No rule is set anew: a "fail" rule fires once, so the same deletion now goes through.
    EXPECT_EQ(CLTK_PKCS11_DeleteCertAndPriKey(ctx, Input(keyId)), 0);
    EXPECT_THAT(token.labels(), IsEmpty());
}

TEST_F(Objects, GeneratedPairIsNamedAfterItsPublicKey) {
    EXPECT_EQ(CLTK_PKCS11_GenKeyPair(ctx, 32, 1, &out), 5016);
    for (const int driverKind : {1, 2}) {
        ASSERT_EQ(CLTK_PKCS11_OpenSession_Kind(ctx, kPin, driverKind), 0);
        ASSERT_EQ(CLTK_PKCS11_GenKeyPair(ctx, 16, 2, &out), 0) << errorText();
        const std::string hex = platform::toHex(out.view());
        // There is no certificate yet, so the two key objects are the whole pair. The second round
        // expects the same two labels, which is why the pair is deleted at the end of the loop.
        EXPECT_EQ(token.labels(), (Labels{"KM_PRI_KEY=" + hex, "KM_PUB_KEY=" + hex}));
        EXPECT_EQ(privateKeyUsage(), "decrypt, sign, unwrap");

        token.tool("--read-object --type pubkey --id " + hex + " --output-file public.der");
        openssl(
            "rsa -pubin -inform DER -in public.der -RSAPublicKey_out -outform DER -out rsa.der");
        // 140 bytes is the RSAPublicKey of a 1024-bit key: 3 for the sequence header, 132 for the
        // modulus with its leading zero, 5 for the exponent 65537.
        EXPECT_EQ(load("rsa.der").size(), 140U);
        EXPECT_EQ(out.bytes(), ByteString(openssl("dgst -sha1 -binary rsa.der")));
        ASSERT_EQ(CLTK_PKCS11_DeleteCertAndPriKey(ctx, &out), 0);
    }
}

TEST_F(Objects, FailedReplacementKeepsTheOldCertificate) {
    const Holder old = makeHolder("old", kSigningUse);
    // Made over the key in old.pem, so both certificates have the same key ID and the second can
    // replace the first. The old holder has to be made before it.
    const Holder renewed = makeHolder("renewed", kSigningUse + "-key old.pem");
    const ByteString keyId = import(old);
    const auto replace = [&] {
        // Calls the class beneath the CLTK_PKCS11_* functions, where a failure arrives as an
        // exception and not as a code.
        ctx->pCryptoki->WriteIssuedCert(keyId, CCryptoki::Kind::Sign, renewed.certificate,
                                        CCryptoki::KeyAttributes::Update);
    };
    for (int writes = 0; writes < 4; ++writes) {
        token.failWriteAfter(writes);
        EXPECT_ANY_THROW(replace()) << writes;
        EXPECT_EQ(ctx->pCryptoki->ReadCert(keyId), old.certificate);
    }
    // Nothing has to be reset first, because each armed failure was used up by the replacement
    // that threw.
    replace();
    EXPECT_EQ(ctx->pCryptoki->ReadCert(keyId), renewed.certificate);
    EXPECT_EQ(token.labels(), labelsOf("SIGN", keyId));
}

}  // namespace
}  // namespace test::tokens
