// The PKCS #11 functions of the API. They work on the driver that CLTK_MEDIA_Load has loaded,
// through the context's one session. A key ID names a certificate, its key pair and its
// identity-check random.
#pragma once

#include <string_view>
#include <vector>

#include "keystead/cltk/context.h"
#include "keystead/cltk/pkcs11/token_info.h"

// Both erase the token. The first works on the first slot and leaves the context's session alone.
int CLTK_PKCS11_InitToken(CLTK_API_CTX* ctx, const char* pszSoPIN, const char* pszUserPIN);
int CLTK_PKCS11_InitTokenWithSlotID(CLTK_API_CTX* ctx, uint32_t nSlotID, const char* pszSoPIN,
                                    const char* pszUserPIN, const char* pszLabel);

// Ends the context's session. The array has kMaxTokenSlots entries. Call it before the functions
// that take a slot.
int CLTK_PKCS11_GetSlotList(CLTK_API_CTX* ctx, uint32_t* pSlotList, int* pCount);
int CLTK_PKCS11_GetTokenInfo(CLTK_API_CTX* ctx, uint32_t nSlotID, keystead::TokenInfo* pTokenInfo);

// These log in when they are given a PIN. The driver kind is that of GetHSMDriverType().
int CLTK_PKCS11_OpenSession(CLTK_API_CTX* ctx, const char* pszUserPIN);
int CLTK_PKCS11_OpenSessionWithSlotID(CLTK_API_CTX* ctx, uint32_t nSlotID, const char* pszUserPIN,
                                      int nDriverKind);
int CLTK_PKCS11_OpenSession_Kind(CLTK_API_CTX* ctx, const char* pszUserPIN, int TokenName);
int CLTK_PKCS11_Login(CLTK_API_CTX* ctx, const char* pszUserPIN);
int CLTK_PKCS11_LogOut(CLTK_API_CTX* ctx);
int CLTK_PKCS11_CloseSession(CLTK_API_CTX* ctx);
int CLTK_PKCS11_ChangePIN(CLTK_API_CTX* ctx, const char* pszOldPIN, const char* pszNewPIN);

// Kinds are kTokenSignKind and kTokenKmKind.
int CLTK_PKCS11_GetCertCnt(CLTK_API_CTX* ctx, int* pCount);
int CLTK_PKCS11_GetCertInfo(CLTK_API_CTX* ctx, int nIndex, int* pKind, CLTK_BINSTR* pCertDN,
                            CLTK_BINSTR* pKeyID);
int CLTK_PKCS11_ReadCert(CLTK_API_CTX* ctx, const CLTK_BINSTR* pKeyID, CLTK_BINSTR* pCert);
int CLTK_PKCS11_ReadRandomForVID(CLTK_API_CTX* ctx, const CLTK_BINSTR* pKeyID,
                                 CLTK_BINSTR* pRandom);
int CLTK_PKCS11_WriteCertAndPriKey(CLTK_API_CTX* ctx, const CLTK_BINSTR* pCert,
                                   const CLTK_BINSTR* pPriKey);
int CLTK_PKCS11_DeleteCertAndPriKey(CLTK_API_CTX* ctx, const CLTK_BINSTR* pKeyID);
// Only kRsa1024.
int CLTK_PKCS11_GenKeyPair(CLTK_API_CTX* ctx, int nAlgorithm, int nKind, CLTK_BINSTR* pKeyID);

// Signing digests as the key's certificate selects; verifying always with SHA-1.
int CLTK_PKCS11_Sign(CLTK_API_CTX* ctx, const CLTK_BINSTR* pKeyID, const CLTK_BINSTR* pData,
                     CLTK_BINSTR* pSignature);
int CLTK_PKCS11_Verify(CLTK_API_CTX* ctx, const CLTK_BINSTR* pKeyID, const CLTK_BINSTR* pData,
                       const CLTK_BINSTR* pSignature);
int CLTK_PKCS11_Encrypt(CLTK_API_CTX* ctx, const CLTK_BINSTR* pKeyID, const CLTK_BINSTR* pPlainText,
                        CLTK_BINSTR* pCipherText);
int CLTK_PKCS11_Decrypt(CLTK_API_CTX* ctx, const CLTK_BINSTR* pKeyID,
                        const CLTK_BINSTR* pCipherText, CLTK_BINSTR* pPlainText);

// Both give a bare SignedData that carries the content.
int CLTK_PKCS11_SignData(CLTK_API_CTX* ctx, const CLTK_BINSTR* pKeyID, const CLTK_BINSTR* pData,
                         CLTK_BINSTR* pSignedData);
int CLTK_PKCS11_SignData_NoContent(CLTK_API_CTX* ctx, const CLTK_BINSTR* pKeyID,
                                   const CLTK_BINSTR* pData, CLTK_BINSTR* pSignedData);
int CLTK_PKCS11_DecryptData(CLTK_API_CTX* ctx, const CLTK_BINSTR* pKeyID,
                            const CLTK_BINSTR* pEnvelopedData, CLTK_BINSTR* pPlainText);
// Encrypts with the context's session key.
int CLTK_PKCS11_SignAndEnvData(CLTK_API_CTX* ctx, const CLTK_BINSTR* pKeyID,
                               const CLTK_BINSTR* pCert, const CLTK_BINSTR* pData,
                               CLTK_BINSTR* pSignedAndEnvlopedData);
// Checks the signature, but does not validate the signer's certificate.
int CLTK_PKCS11_VerifyAndDecData(CLTK_API_CTX* ctx, const CLTK_BINSTR* pKeyID,
                                 const CLTK_BINSTR* pSignedAndEnvlopedData, CLTK_BINSTR* pPlainText,
                                 CLTK_BINSTR* pSignerCert);

// Checks a driver's files, separated by commas, against their signed digests. Needs no token.
int CLTK_PKCS11_VerifySignatureValue(CLTK_API_CTX* ctx, const char* pszLibPaths,
                                     const CLTK_BINSTR* pSignerCert,
                                     const CLTK_BINSTR* pSignatureToken);

namespace keystead::cltk {

// What CLTK_PKCS11_GetCertInfo tells of a certificate.
struct TokenCertEntry {
    int kind = 0;
    ByteString subjectDn;
    ByteString keyId;
};

// The functions above for callers inside the manager, with the same checks, codes and texts. They
// throw ApiError.
std::vector<uint32_t> tokenSlots(CLTK_API_CTX& ctx);
TokenInfo tokenInfo(const CLTK_API_CTX& ctx, uint32_t slot);
void openFirstTokenSlot(CLTK_API_CTX& ctx, std::string_view pin);
void openTokenSlot(const CLTK_API_CTX& ctx, uint32_t slot, std::string_view pin, int driverKind);
void closeTokenSession(CLTK_API_CTX& ctx);
int tokenCertCount(const CLTK_API_CTX& ctx);
TokenCertEntry tokenCertEntry(const CLTK_API_CTX& ctx, int index);
ByteString readTokenCert(const CLTK_API_CTX& ctx, ByteView keyId);
ByteString readTokenRandom(const CLTK_API_CTX& ctx, ByteView keyId);
void writeTokenPair(const CLTK_API_CTX& ctx, ByteView certificate, ByteView key);
void deleteTokenPair(const CLTK_API_CTX& ctx, ByteView keyId);
void verifyDriverSignature(std::string_view paths, ByteView signerCertificate, ByteView signedList);

}  // namespace keystead::cltk
