/*
 * Issues, renews, moves and revokes certificates over CMP between a software token and a practice
 * CA, and checks what the token holds afterwards. issue() has to come first in a test, since it
 * sets the identity number and key ids that renewal, revocation and the usability checks work
 * with. Labels show which objects exist, while signing, decrypting and verifying with openssl show
 * that they belong together. Several tests let one token write or one CA answer fail and expect
 * usable pairs, or an empty token, to be left.
 */
#include "keystead/cltk/pkcs11/cryptoki.h"
#include "keystead/cltk/pkcs11/request_keys.h"
#include "keystead/cltk/pkcs11_cmp.h"
#include "keystead/cltk/util.h"
#include "tests/keystead/token/token_test.h"
#include "tests/support/practice_authority.h"

namespace test::tokens {
namespace {

class TokenCmp : public Token {
protected:
    void SetUp() override {
        ca.call("set_environment", {{"alg_info", 1024}});
        logIn();
    }

    // Enrols afresh on each call, so a test can issue repeatedly. The identity number is kept
    // because isUsable() needs it to check the holder's identity.
    int issue() {
        const auto enrolment = ca.enrol();
        idn = enrolment.idn;
        return CLTK_PKCS11_CMP_CertRequest(
            ctx, ca.host(), ca.tcpPort(), enrolment.reference.c_str(), enrolment.code.c_str(),
            idn.c_str(), ca.encryptionCertificateUrl(), &signId, &kmId);
    }
    // With `newKeys` 0 the signing key stays and only its certificate is replaced; with 1 new keys
    // are made.
    int update(int newKeys) {
        return CLTK_PKCS11_CMP_CertUpdate(ctx, ca.host(), ca.tcpPort(), newKeys, idn.c_str(),
                                          ca.encryptionCertificateUrl(), &signId, &kmId);
    }
    // The four software outputs are filled on the way off the token and serve as the source on the
    // way back, so a move to the token needs an earlier move from it.
    int move(int newKeys, int direction) {
        return CLTK_PKCS11_CMP_CertUpdate2(ctx, ca.host(), ca.tcpPort(), newKeys, direction,
                                           idn.c_str(), ca.encryptionCertificateUrl(), &signCert,
                                           &signKey, &kmCert, &kmKey, &signId, &kmId);
    }

    ByteString certificate(const Output& keyId) { return ctx->pCryptoki->ReadCert(keyId.view()); }
    Labels bothPairs() {
        return both(labelsOf("SIGN", signId.view(), true), labelsOf("KM", kmId.view()));
    }

    // A signing pair is usable when it signs for its certificate and proves the holder's identity.
    bool isUsable(int kind, const Output& keyId) {
        Output result;
        writeFile("holder.der", certificate(keyId).view());
        writeFile("data", "data");
        // With -certin openssl takes the public key from the token's certificate, so a pass proves
        // that this certificate and the token's private key match.
        const std::string key = " -certin -keyform DER -inkey holder.der -in data";
        if (kind == 2) {
            return CLTK_PKCS11_Decrypt(ctx, &keyId, text(openssl("pkeyutl -encrypt" + key)),
                                       &result) == 0 &&
                   result.bytes().text() == "data";
        }
        // The return code is not needed: if signing fails, `result` holds no valid signature and
        // openssl rejects the file.
        CLTK_PKCS11_Sign(ctx, &keyId, text("data"), &result);
        writeFile("signature", result.view());
        return tryOpenssl("pkeyutl -verify -rawin -digest sha256 -sigfile signature" + key)
                       .status == 0 &&
               CLTK_PKCS11_ReadRandomForVID(ctx, &keyId, &result) == 0 &&
               CLTK_VID_Verify(ctx, Input(certificate(keyId)), &result, idn.c_str()) == 0;
    }

    // Whether the token lists a usable pair of each kind.
    bool holdsUsablePairs() {
        // Indexed by kind, 1 for signing and 2 for key management, so element 0 stays unused. One
        // usable pair of a kind is enough, as an interrupted renewal may leave other objects
        // beside it.
        bool usable[3] = {};
        int kind = 0;
        Output keyId;
        for (int index = 0; CLTK_PKCS11_GetCertInfo(ctx, index, &kind, &out, &keyId) == 0;
             ++index) {
            usable[kind] = usable[kind] || isUsable(kind, keyId);
        }
        return usable[1] && usable[2];
    }

    void erase() {
        // PKCS#11 refuses to initialise a token while a session is open on it. Initialising
        // destroys the token's objects, and the login afterwards opens the session that the tests
        // rely on.
        ASSERT_EQ(CLTK_PKCS11_CloseSession(ctx), 0);
        uint32_t slots[keystead::kMaxTokenSlots];
        int count = 0;
        ASSERT_EQ(CLTK_PKCS11_GetSlotList(ctx, slots, &count), 0);
        ASSERT_EQ(CLTK_PKCS11_InitTokenWithSlotID(ctx, slots[0], SoftToken::kSoPin, kPin,
                                                  SoftToken::kLabel),
                  0);
        logIn();
    }

    PracticeAuthority ca;
    std::string idn;
    Output signId, kmId, signCert, signKey, kmCert, kmKey;
};

TEST_F(TokenCmp, IssueRenewAndRevokeWithASigningKeyThatNeverLeavesTheToken) {
    ca.call("set_environment", {{"alg_info", 2048}});
    ASSERT_EQ(issue(), 0) << errorText();
    EXPECT_EQ(token.labels(), bothPairs());
    EXPECT_EQ(signId.bytes(), keyIdOf(certificate(signId)));
    EXPECT_TRUE(holdsUsablePairs());
    EXPECT_THAT(token.tool("--list-objects --type privkey"), HasSubstr("never extractable, local"));

    // A key-management key that was written to the token may not sign a proof of possession.
    EXPECT_EQ(update(0), 5008);
    const ByteString firstId = signId.bytes();
    ASSERT_EQ(update(1), 0) << errorText();
    EXPECT_NE(signId.bytes(), firstId);
    // The labels must match exactly, so this also shows that the old pairs were removed.
    EXPECT_EQ(token.labels(), bothPairs());
    EXPECT_TRUE(holdsUsablePairs());

    ASSERT_EQ(CLTK_PKCS11_CMP_CertRevoke(ctx, ca.host(), ca.tcpPort(), 2, &signId, &kmId), 0)
        << errorText();
    // Revocation leaves the certificates on the token, from where they are read here to ask the
    // CA.
    EXPECT_EQ(ca.status(certificate(signId)), "revoked");
    EXPECT_EQ(ca.status(certificate(kmId)), "revoked");
}

TEST_F(TokenCmp, RenewalMayKeepTheKey) {
    // Without a key-management pair, `newKeys` 0 is possible; the test above shows it refused with
    // 5008 when there is one.
    ca.call("set_environment", {{"gen_cert", "sign"}});
    ASSERT_EQ(issue(), 0) << errorText();
    EXPECT_THAT(kmId.bytes(), IsEmpty());
    const ByteString keyId = signId.bytes();
    const ByteString first = certificate(signId);

    token.failWriteAfter(0);
    EXPECT_EQ(update(0), 8018);
    EXPECT_TRUE(isUsable(1, signId));
    ASSERT_EQ(update(0), 0) << errorText();
    EXPECT_NE(certificate(signId), first);
    EXPECT_EQ(token.labels(), labelsOf("SIGN", keyId, true));
    EXPECT_TRUE(isUsable(1, signId));
}

TEST_F(TokenCmp, FailedIssueLeavesNothingOnTheToken) {
    const auto fails = [&](int code) {
        EXPECT_EQ(issue(), code) << errorText();
        EXPECT_THAT(token.labels(), IsEmpty());
    };
    for (const auto& [fault, code] : {std::pair{"refuse", 4012}, {"wrong-key", 4003}}) {
        ca.misbehave("ir", fault);
        fails(code);
    }
    int writes = 0;
    // One code for each of the eight writes of an issue: generating the key, two labels, then
    // certificate and random, and three writes for the key-management pair. Each failure must
    // clear the token, or the next round would not start empty.
    for (const int code : {5018, 8014, 8014, 8018, 8018, 8018, 8018, 8018}) {
        token.failWriteAfter(writes++);
        fails(code);
    }
    // The key that the CA sends is enciphered for a signing key, which a token will not decipher.
    ca.call("set_environment", {{"km_key_gen", "ca"}});
    fails(4003);
    ca.call("set_environment", {{"alg_name", "KCDSA"}});
    fails(5016);
}

TEST_F(TokenCmp, NoFailingWriteOfARenewalLosesAPair) {
    constexpr int kSigningWrites = 5;  // Generate, two labels, certificate, random.
    constexpr int kSigningDeletions = 4;
    constexpr int kKmWrites = 3;
    int writes = 0;
    for (; !token.hasPendingFailure() && writes < 30; ++writes) {
        SCOPED_TRACE(writes);
        // Starts each round from an empty token, so that leftovers of the previous one cannot pass
        // for its pairs.
        erase();
        ASSERT_EQ(issue(), 0) << errorText();
        const Labels before = bothPairs();
        token.failWriteAfter(writes);
        const int result = update(1);

        // Writes 0 to 4 store the new signing pair, 5 to 8 delete the old one and 9 to 11 store
        // the key-management pair. For `writes` 7 this gives -2 and the renewal must succeed,
        // since a failed deletion is not reported; for 9 it gives 0 and the renewal must fail.
        const int kmWrite = writes - kSigningWrites - kSigningDeletions;
        EXPECT_EQ(result != 0, writes < kSigningWrites || (kmWrite >= 0 && kmWrite < kKmWrites));
        EXPECT_TRUE(holdsUsablePairs());
        if (writes < kSigningWrites) {
            EXPECT_EQ(token.labels(), before);
        }
    }
    // The fault first stays pending in the round with 15, and the loop then counts once more. A
    // renewal thus makes 15 writes: 5, 4 and 3, and three last ones whose failure goes unreported.
    EXPECT_EQ(writes, 16);
}

TEST_F(TokenCmp, RenewalMovesKeysOffTheTokenAndBack) {
    ASSERT_EQ(issue(), 0) << errorText();
    // The signing key cannot leave the token, so moving off it is possible only with new keys.
    EXPECT_EQ(move(0, CLTK_MOVE_FROM_TOKEN), 1004);
    EXPECT_EQ(CLTK_PKCS11_CMP_CertUpdate2(ctx, ca.host(), ca.tcpPort(), 1, CLTK_MOVE_FROM_TOKEN, "",
                                          "", &signCert, nullptr, &kmCert, &kmKey, &signId, &kmId),
              1004);
    ca.misbehave("kur", "reject");
    EXPECT_EQ(move(1, CLTK_MOVE_FROM_TOKEN), 4012);
    EXPECT_EQ(token.labels(), bothPairs());

    // Both rounds leave the token with new keys; only the way back differs.
    for (const int newKeys : {1, 0}) {
        ASSERT_EQ(move(1, CLTK_MOVE_FROM_TOKEN), 0) << errorText();
        EXPECT_THAT(token.labels(), IsEmpty());
        ASSERT_EQ(move(newKeys, CLTK_MOVE_TO_TOKEN), 0) << errorText();
        // With new keys the token's signing key is no longer the one in `signCert`; with `newKeys`
        // 0 that same key is put on the token, so the ids agree.
        EXPECT_EQ(signId.bytes() == keyIdOf(signCert.view()), newKeys == 0);
        EXPECT_EQ(token.labels(), bothPairs());
        EXPECT_TRUE(holdsUsablePairs());
    }
}

TEST_F(TokenCmp, BothRequestKeysCanBeMadeOnTheToken) {
    namespace pkcs11 = keystead::cltk::pkcs11;
    pkcs11::RequestKeys keys;
    // Works below the flat functions, directly on the context's Cryptoki object. The keys must be
    // generated before they can prove possession, and deleted at the end by the ids that
    // generation stored in `keys`.
    pkcs11::generateKeyPairByToken(*ctx->pCryptoki, {{"RSA", 1024}, "both"}, keys, "generate");
    pkcs11::makePOPByToken(*ctx->pCryptoki, keys, "prove");
    EXPECT_THAT(token.labels(), testing::Contains("KM_PRI_KEY=" + platform::toHex(keys.km.keyId)));
    EXPECT_FALSE(keys.km.proof.empty());
    pkcs11::DeleteKeyPairInToken(*ctx->pCryptoki, keys, "delete");
    EXPECT_THAT(token.labels(), IsEmpty());
}

}  // namespace
}  // namespace test::tokens
