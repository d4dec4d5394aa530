/*
 * Passes the PKCS #11 calls of the API on to the operations in pkcs11/operations.h. The C
 * functions run them inside apiCall, while the C++ functions call them directly and let ApiError
 * through. Both work on the one CCryptoki in the context, so a session or login made by one is
 * seen by the other. Listing slots and opening the first slot replace that object; the calls that
 * take a slot number reuse it, so the listing has to come first.
 */
#include "keystead/cltk/pkcs11.h"

#include "keystead/cltk/api_call.h"
#include "keystead/cltk/pkcs11/operations.h"

using namespace keystead;
using namespace keystead::cltk;
using namespace keystead::cltk::pkcs11;

namespace {

// Gives the context a fresh CCryptoki on the loaded driver, with no session, login or slot list.
// The reference holds until the next renewal, so don't keep it beyond the call.
CCryptoki& renewToken(CLTK_API_CTX& ctx) {
    // Drops the old object before the new one is built. The assignment alone would construct the
    // new one first, while the old session was still open. If the constructor throws, the context
    // is left with a null pointer.
    ctx.pCryptoki.reset();
    ctx.pCryptoki = std::make_shared<CCryptoki>(ctx.hMediaLib);
    return *ctx.pCryptoki;
}

}  // namespace

// Ends an open session and its login, even when the caller only wants to look at the slots.
std::vector<uint32_t> cltk::tokenSlots(CLTK_API_CTX& ctx) {
    return renewToken(ctx).GetSlotList();
}

// Hands over the shared_ptr itself instead of dereferencing it here, since it can be null, for
// example after a failed renewToken.
TokenInfo cltk::tokenInfo(const CLTK_API_CTX& ctx, uint32_t slot) {
    return getTokenInfo(ctx.pCryptoki, slot);
}

// Needs no slot listing beforehand, because it starts from a new object and picks the slot itself.
void cltk::openFirstTokenSlot(CLTK_API_CTX& ctx, std::string_view pin) {
    openFirstSlot(renewToken(ctx), pin);
}

// The const context only keeps the pointer from being replaced. The CCryptoki behind it does
// change, as it gains a session here.
void cltk::openTokenSlot(const CLTK_API_CTX& ctx, uint32_t slot, std::string_view pin,
                         int driverKind) {
    openSession(ctx.pCryptoki, slot, pin, driverKind);
}

void cltk::closeTokenSession(CLTK_API_CTX& ctx) {
    closeSession(ctx.pCryptoki);
}

// Goes through inSession, not loggedIn, so counting asks for an open session but not for a PIN.
int cltk::tokenCertCount(const CLTK_API_CTX& ctx) {
    return inSession(ctx.pCryptoki).GetCertCnt();
}

TokenCertEntry cltk::tokenCertEntry(const CLTK_API_CTX& ctx, int index) {
    return certEntry(ctx.pCryptoki, index);
}

// The ByteView argument selects the overload that returns the bytes. CLTK_PKCS11_ReadCert passes
// CLTK_BINSTR pointers instead and so reaches the one that fills an output. The other operations
// with two forms are told apart in the same way.
ByteString cltk::readTokenCert(const CLTK_API_CTX& ctx, ByteView keyId) {
    return readCert(ctx.pCryptoki, keyId);
}

ByteString cltk::readTokenRandom(const CLTK_API_CTX& ctx, ByteView keyId) {
    return readRandom(ctx.pCryptoki, keyId);
}

// No key ID comes back; tokenCertEntry gives the one of a stored certificate.
void cltk::writeTokenPair(const CLTK_API_CTX& ctx, ByteView certificate, ByteView key) {
    writePair(ctx.pCryptoki, certificate, key);
}

void cltk::deleteTokenPair(const CLTK_API_CTX& ctx, ByteView keyId) {
    deletePair(ctx.pCryptoki, keyId);
}

// Takes no context, so a driver's files can be checked before the driver is loaded.
void cltk::verifyDriverSignature(std::string_view paths, ByteView signerCertificate,
                                 ByteView signedList) {
    verifyDriverFiles(paths, signerCertificate, signedList);
}

int CLTK_PKCS11_InitToken(CLTK_API_CTX* ctx, const char* pszSoPIN, const char* pszUserPIN) {
    return apiCall(ctx, __func__, [&] {
        // Uses a CCryptoki of its own, not renewToken, which would end the context's session.
        initToken(std::make_shared<CCryptoki>(ctx->hMediaLib), pszSoPIN, pszUserPIN);
    });
}

// Has to use the context's object: CCryptoki::InitToken requires that the slots have been listed,
// and a new object would have no list.
int CLTK_PKCS11_InitTokenWithSlotID(CLTK_API_CTX* ctx, uint32_t nSlotID, const char* pszSoPIN,
                                    const char* pszUserPIN, const char* pszLabel) {
    return apiCall(ctx, __func__,
                   [&] { initToken(ctx->pCryptoki, nSlotID, pszSoPIN, pszUserPIN, pszLabel); });
}

int CLTK_PKCS11_GetSlotList(CLTK_API_CTX* ctx, uint32_t* pSlotList, int* pCount) {
    // renewToken runs while the arguments are evaluated, before getSlotList sees pSlotList and
    // pCount, so the old session is gone even if those are refused.
    return apiCall(ctx, __func__, [&] { getSlotList(renewToken(*ctx), pSlotList, pCount); });
}

int CLTK_PKCS11_GetTokenInfo(CLTK_API_CTX* ctx, uint32_t nSlotID, keystead::TokenInfo* pTokenInfo) {
    return apiCall(ctx, __func__, [&] { getTokenInfo(ctx->pCryptoki, nSlotID, pTokenInfo); });
}

int CLTK_PKCS11_OpenSession(CLTK_API_CTX* ctx, const char* pszUserPIN) {
    return apiCall(ctx, __func__, [&] { openFirstSlot(renewToken(*ctx), pszUserPIN); });
}

// Keeps the present object, unlike CLTK_PKCS11_OpenSession, and with it the listing that nSlotID
// came from.
int CLTK_PKCS11_OpenSessionWithSlotID(CLTK_API_CTX* ctx, uint32_t nSlotID, const char* pszUserPIN,
                                      int nDriverKind) {
    return apiCall(ctx, __func__,
                   [&] { openSession(ctx->pCryptoki, nSlotID, pszUserPIN, nDriverKind); });
}

int CLTK_PKCS11_OpenSession_Kind(CLTK_API_CTX* ctx, const char* pszUserPIN, int TokenName) {
    return apiCall(ctx, __func__, [&] {
        // Checked before renewToken, so an unknown kind leaves the current session open.
        requireDriverKind(TokenName);
        // The kind is passed each time because a new CCryptoki starts with driver kind 1; one set
        // on the previous object is lost with it.
        openFirstSlot(renewToken(*ctx), pszUserPIN, TokenName);
    });
}

// Works on the session already open in the context and opens none itself.
int CLTK_PKCS11_Login(CLTK_API_CTX* ctx, const char* pszUserPIN) {
    return apiCall(ctx, __func__, [&] { login(ctx->pCryptoki, pszUserPIN); });
}

int CLTK_PKCS11_LogOut(CLTK_API_CTX* ctx) {
    return apiCall(ctx, __func__, [&] { logOut(ctx->pCryptoki); });
}

int CLTK_PKCS11_CloseSession(CLTK_API_CTX* ctx) {
    return apiCall(ctx, __func__, [&] { closeSession(ctx->pCryptoki); });
}

int CLTK_PKCS11_ChangePIN(CLTK_API_CTX* ctx, const char* pszOldPIN, const char* pszNewPIN) {
    return apiCall(ctx, __func__, [&] { changePin(ctx->pCryptoki, pszOldPIN, pszNewPIN); });
}

int CLTK_PKCS11_GetCertCnt(CLTK_API_CTX* ctx, int* pCount) {
    return apiCall(ctx, __func__, [&] { getCertCount(ctx->pCryptoki, pCount); });
}

int CLTK_PKCS11_GetCertInfo(CLTK_API_CTX* ctx, int nIndex, int* pKind, CLTK_BINSTR* pCertDN,
                            CLTK_BINSTR* pKeyID) {
    return apiCall(ctx, __func__,
                   [&] { getCertInfo(ctx->pCryptoki, nIndex, pKind, pCertDN, pKeyID); });
}

int CLTK_PKCS11_ReadCert(CLTK_API_CTX* ctx, const CLTK_BINSTR* pKeyID, CLTK_BINSTR* pCert) {
    return apiCall(ctx, __func__, [&] { readCert(ctx->pCryptoki, pKeyID, pCert); });
}

int CLTK_PKCS11_ReadRandomForVID(CLTK_API_CTX* ctx, const CLTK_BINSTR* pKeyID,
                                 CLTK_BINSTR* pRandom) {
    return apiCall(ctx, __func__, [&] { readRandom(ctx->pCryptoki, pKeyID, pRandom); });
}

int CLTK_PKCS11_WriteCertAndPriKey(CLTK_API_CTX* ctx, const CLTK_BINSTR* pCert,
                                   const CLTK_BINSTR* pPriKey) {
    return apiCall(ctx, __func__, [&] { writePair(ctx->pCryptoki, pCert, pPriKey); });
}

int CLTK_PKCS11_DeleteCertAndPriKey(CLTK_API_CTX* ctx, const CLTK_BINSTR* pKeyID) {
    return apiCall(ctx, __func__, [&] { deletePair(ctx->pCryptoki, pKeyID); });
}

// pKeyID is an output here, whereas the functions around it take it as input to choose the key.
int CLTK_PKCS11_GenKeyPair(CLTK_API_CTX* ctx, int nAlgorithm, int nKind, CLTK_BINSTR* pKeyID) {
    return apiCall(ctx, __func__, [&] { generatePair(ctx->pCryptoki, nAlgorithm, nKind, pKeyID); });
}

int CLTK_PKCS11_Sign(CLTK_API_CTX* ctx, const CLTK_BINSTR* pKeyID, const CLTK_BINSTR* pData,
                     CLTK_BINSTR* pSignature) {
    return apiCall(ctx, __func__, [&] { sign(ctx->pCryptoki, pKeyID, pData, pSignature); });
}

int CLTK_PKCS11_Verify(CLTK_API_CTX* ctx, const CLTK_BINSTR* pKeyID, const CLTK_BINSTR* pData,
                       const CLTK_BINSTR* pSignature) {
    return apiCall(ctx, __func__, [&] { verify(ctx->pCryptoki, pKeyID, pData, pSignature); });
}

int CLTK_PKCS11_Encrypt(CLTK_API_CTX* ctx, const CLTK_BINSTR* pKeyID, const CLTK_BINSTR* pPlainText,
                        CLTK_BINSTR* pCipherText) {
    return apiCall(ctx, __func__,
                   [&] { encrypt(ctx->pCryptoki, pKeyID, pPlainText, pCipherText); });
}

int CLTK_PKCS11_Decrypt(CLTK_API_CTX* ctx, const CLTK_BINSTR* pKeyID,
                        const CLTK_BINSTR* pCipherText, CLTK_BINSTR* pPlainText) {
    return apiCall(ctx, __func__,
                   [&] { decrypt(ctx->pCryptoki, pKeyID, pCipherText, pPlainText); });
}

int CLTK_PKCS11_SignData(CLTK_API_CTX* ctx, const CLTK_BINSTR* pKeyID, const CLTK_BINSTR* pData,
                         CLTK_BINSTR* pSignedData) {
    return apiCall(ctx, __func__, [&] {
        // Bare framing leaves off the outer ContentInfo, so a reader must expect SignedData
        // directly.
        signData(ctx->pCryptoki, pKeyID, pData, kit::Framing::Bare, pSignedData);
    });
}

int CLTK_PKCS11_SignData_NoContent(CLTK_API_CTX* ctx, const CLTK_BINSTR* pKeyID,
                                   const CLTK_BINSTR* pData, CLTK_BINSTR* pSignedData) {
    return apiCall(ctx, __func__, [&] {
        signData(ctx->pCryptoki, pKeyID, pData, kit::Framing::Bare, pSignedData);
    });
}

int CLTK_PKCS11_DecryptData(CLTK_API_CTX* ctx, const CLTK_BINSTR* pKeyID,
                            const CLTK_BINSTR* pEnvelopedData, CLTK_BINSTR* pPlainText) {
    return apiCall(ctx, __func__,
                   [&] { decryptData(ctx->pCryptoki, pKeyID, pEnvelopedData, pPlainText); });
}

int CLTK_PKCS11_SignAndEnvData(CLTK_API_CTX* ctx, const CLTK_BINSTR* pKeyID,
                               const CLTK_BINSTR* pCert, const CLTK_BINSTR* pData,
                               CLTK_BINSTR* pSignedAndEnvlopedData) {
    // Gets the whole context and not just the token, because the key that encrypts the content is
    // kept in the context.
    return apiCall(ctx, __func__,
                   [&] { signAndEnvelope(*ctx, pKeyID, pCert, pData, pSignedAndEnvlopedData); });
}

int CLTK_PKCS11_VerifyAndDecData(CLTK_API_CTX* ctx, const CLTK_BINSTR* pKeyID,
                                 const CLTK_BINSTR* pSignedAndEnvlopedData, CLTK_BINSTR* pPlainText,
                                 CLTK_BINSTR* pSignerCert) {
    // Needs the whole context too: a message that opens replaces the session key there, which
    // affects a later CLTK_PKCS11_SignAndEnvData.
    return apiCall(ctx, __func__, [&] {
        verifyAndDecrypt(*ctx, pKeyID, pSignedAndEnvlopedData, pPlainText, pSignerCert);
    });
}

int CLTK_PKCS11_VerifySignatureValue(CLTK_API_CTX* ctx, const char* pszLibPaths,
                                     const CLTK_BINSTR* pSignerCert,
                                     const CLTK_BINSTR* pSignatureToken) {
    // The context serves only apiCall here; the check itself reads no token state.
    return apiCall(ctx, __func__,
                   [&] { verifyDriverFiles(pszLibPaths, pSignerCert, pSignatureToken); });
}
