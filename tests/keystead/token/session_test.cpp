/*
 * Covers the life of a driver and its session behind a CLTK_API_CTX: listing slots, opening,
 * logging in, changing the PIN, moving between slots, initialising the token and closing. The
 * fixture does not log in, so a test decides for itself how its session comes about. Rules set on
 * the token make a named driver function fail with a given code. A further call then shows which
 * state the failure left behind, so the order of calls is part of what is tested.
 */
#include "tests/keystead/token/token_test.h"

namespace test::tokens {
namespace {

using keystead::TokenInfo;
using keystead::cltk::loadLibrary;

class Session : public Token {
protected:
    int listSlots() { return CLTK_PKCS11_GetSlotList(ctx, slots, &count); }

    uint32_t slots[keystead::kMaxTokenSlots] = {};
    int count = 0;
    TokenInfo info{};
};

TEST_F(Session, SlotsAndTokensAreListed) {
    token.setRules("memory 3999 1999");
    // Asked before any listing or opening, the token information is refused; it is given for the
    // listed slots further down.
    EXPECT_EQ(CLTK_PKCS11_GetTokenInfo(ctx, 0, &info), 8027);
    ASSERT_EQ(listSlots(), 0) << errorText();
    ASSERT_EQ(count, 2);
    ASSERT_EQ(CLTK_PKCS11_GetTokenInfo(ctx, slots[0], &info), 0);
    // PKCS#11 labels are 32 characters long and padded with blanks: 8 for the name and 24 blanks.
    EXPECT_EQ(info.label, "practice" + std::string(24, ' '));
    EXPECT_EQ(info.freePublicMemory, 3999U);
    EXPECT_EQ(info.freePrivateMemory, 1999U);
    // The rule sets just the free amounts. PKCS#11 marks an unknown amount with all bits set,
    // which shows here as UINT32_MAX.
    EXPECT_EQ(info.totalPublicMemory, UINT32_MAX);
    EXPECT_TRUE(info.initialised);
    ASSERT_EQ(CLTK_PKCS11_GetTokenInfo(ctx, slots[1], &info), 0);
    // SoftHSM2 offers one more slot with an uninitialised token after those in use.
    EXPECT_FALSE(info.initialised);
}

TEST_F(Session, DriverFailuresKeepTheirCodesAndTexts) {
    // A driver error normally gives the function, a text and the name of the code, or "unknown"
    // for one like 0x101. 0xA0 is the exception, with the plain wrong PIN message even though
    // C_OpenSession returned it.
    const struct {
        const char* rule;
        int code;
        const char* text;
    } cases[] = {
        {"slots 0", 2514, "Check the existance of Token."},
        {"slots 6", 8001, "slot(6) is more than 5."},
        {"fail C_Initialize 0 0x5", 8002,
         "fnc=C_Initialize, err=Cryptoki 초기화에 실패하였습니다. (CKR_GENERAL_ERROR[0x5])"},
        {"fail C_OpenSession 0 0xE0", 8003,
         "fnc=C_OpenSession, err=세션을 여는데 실패하였습니다. (CKR_TOKEN_NOT_PRESENT[0xe0])"},
        {"fail C_OpenSession 0 0xA0", 8025, "PIN 번호가 틀렸습니다."},
        {"fail C_Login 0 0x101", 8006,
         "fnc=C_Login, err=사용자의 토큰 로그인을 실패하였습니다. (unknown[0x101])"},
    };
    for (const auto& [rule, code, text] : cases) {
        token.setRules(rule);
        EXPECT_EQ(CLTK_PKCS11_OpenSession(ctx, kPin), code) << rule;
        EXPECT_EQ(errorText(), std::string("[CLTK_PKCS11_OpenSession] ") + text);
    }
    // A normal opening still works after the whole row of failures, so none of them leaves the
    // context unusable.
    logIn();
}

TEST_F(Session, PinIsNeededAndCanBeChanged) {
    EXPECT_EQ(CLTK_PKCS11_Login(ctx, kPin), 8021);
    EXPECT_EQ(CLTK_PKCS11_LogOut(ctx), 0);
    ASSERT_EQ(CLTK_PKCS11_OpenSession(ctx, nullptr), 0);
    EXPECT_EQ(CLTK_PKCS11_Login(ctx, "00000000"), 8025);
    EXPECT_EQ(CLTK_PKCS11_ChangePIN(ctx, kPin, "new-pin"), 8024);
    ASSERT_EQ(CLTK_PKCS11_Login(ctx, kPin), 0);
    ASSERT_EQ(CLTK_PKCS11_ChangePIN(ctx, kPin, "new-pin"), 0);
    // The PIN is right here, so 1004 is for the kind 3 alone.
    EXPECT_EQ(CLTK_PKCS11_OpenSession_Kind(ctx, "new-pin", 3), 1004);
    EXPECT_EQ(CLTK_PKCS11_OpenSession_Kind(ctx, kPin, 1), 8025);
    EXPECT_EQ(CLTK_PKCS11_OpenSession_Kind(ctx, "new-pin", 1), 0);
}

TEST_F(Session, FailedCloseKeepsTheSession) {
    logIn();
    token.setRules("fail C_Logout 0 0x30");
    // A failed logout stops the closing and keeps the session, as the certificate count shows. The
    // rule has then fired, so the second closing succeeds.
    EXPECT_EQ(CLTK_PKCS11_CloseSession(ctx), 8008);
    EXPECT_EQ(CLTK_PKCS11_GetCertCnt(ctx, &count), 0);
    EXPECT_EQ(CLTK_PKCS11_CloseSession(ctx), 0);
    EXPECT_EQ(CLTK_PKCS11_GetCertCnt(ctx, &count), 8021);
}

TEST_F(Session, OnlyTheLastUserFinalisesTheDriver) {
    CLTK_API_CTX* other = nullptr;
    CLTK_API_Init(&other, ".");
    other->hMediaLib = loadLibrary(SoftToken::driver());
    ASSERT_EQ(CLTK_PKCS11_OpenSession(other, nullptr), 0);
    logIn();

    // C_Finalize ends the driver for the whole process, so the first context to close must not
    // call it. The armed failure proves this: it is still waiting when ctx, the last user, closes.
    token.setRules("fail C_Finalize 0 0x5");
    EXPECT_EQ(CLTK_PKCS11_CloseSession(other), 0);
    CLTK_API_Final(&other);
    EXPECT_EQ(CLTK_PKCS11_GenKeyPair(ctx, 16, 1, &out), 0) << errorText();
    EXPECT_EQ(CLTK_PKCS11_CloseSession(ctx), 8009);

    logIn();
    EXPECT_EQ(CLTK_PKCS11_CloseSession(ctx), 0);
}

TEST_F(Session, MovingToAnotherSlotLogsOutOfTheFormer) {
    token.addToken("second");
    ASSERT_EQ(listSlots(), 0);
    // Going back to the first slot is the point of the third step: had its login been left in
    // place, logging in there again would be refused.
    for (const int index : {0, 1, 0}) {
        EXPECT_EQ(CLTK_PKCS11_OpenSessionWithSlotID(ctx, slots[index], kPin, 0), 0) << errorText();
    }
    // A failed opening finalises the driver, and the next one initialises it again.
    EXPECT_EQ(CLTK_PKCS11_OpenSessionWithSlotID(ctx, slots[2], kPin, 0), 8003);
    EXPECT_EQ(CLTK_PKCS11_OpenSessionWithSlotID(ctx, slots[1], kPin, 0), 0) << errorText();
}

TEST_F(Session, InitTokenErasesItAndSetsLabelAndPin) {
    logIn();
    import(makeHolder("a"));
    // PKCS#11 refuses to initialise a token while a session is open on it.
    ASSERT_EQ(CLTK_PKCS11_CloseSession(ctx), 0);
    ASSERT_EQ(CLTK_PKCS11_InitToken(ctx, SoftToken::kSoPin, "fresh-pin"), 0) << errorText();
    EXPECT_EQ(ctx->pCryptoki, nullptr);

    ASSERT_EQ(listSlots(), 0);
    ASSERT_EQ(CLTK_PKCS11_GetTokenInfo(ctx, slots[0], &info), 0);
    // Padded to 32 characters again, here 18 and 14.
    EXPECT_EQ(info.label, "RuverAzarodirIzodi" + std::string(14, ' '));
    ASSERT_EQ(CLTK_PKCS11_OpenSession(ctx, "fresh-pin"), 0);
    EXPECT_EQ(CLTK_PKCS11_GetCertCnt(ctx, &count), 0);
    EXPECT_EQ(count, 0);
}

TEST_F(Session, MissingDriverOrFunctionIsNamed) {
    ctx->hMediaLib.reset();
    EXPECT_EQ(listSlots(), 2513);
    ctx->hMediaLib = loadLibrary(SoftToken::incompleteDriver());
    // A missing function does not stop the login; it shows when a call needs it. Key generation
    // then fails without leaving an object behind.
    logIn();
    EXPECT_EQ(CLTK_PKCS11_ChangePIN(ctx, kPin, "new-pin"), 2512);
    EXPECT_THAT(errorText(), HasSubstr("함수 C_SetPIN()의 포인터 획득 실패"));
    EXPECT_EQ(CLTK_PKCS11_GenKeyPair(ctx, 16, 1, &out), 2512);
    EXPECT_THAT(token.labels(), IsEmpty());
}

}  // namespace
}  // namespace test::tokens
