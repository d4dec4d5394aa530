// Private keys under a password. A plain key is a DER PrivateKeyInfo, a protected one a DER
// EncryptedPrivateKeyInfo; a password's CP949 bytes enter the key derivation as they are.
#pragma once

#include "keystead/cltk/algorithms.h"
#include "keystead/cltk/context.h"

// `nSymAlg` is a CipherNumber other than RC4.
int CLTK_PRIKEY_Encrypt(CLTK_API_CTX* ctx, int nSymAlg, const char* pszPasswd,
                        const CLTK_BINSTR* pPriKey, CLTK_BINSTR* pEncPriKey);
int CLTK_PRIKEY_Decrypt(CLTK_API_CTX* ctx, const char* pszPasswd, const CLTK_BINSTR* pEncPriKey,
                        CLTK_BINSTR* pPriKey);
// The result keeps the scheme of the input.
int CLTK_PRIKEY_ChangePasswd(CLTK_API_CTX* ctx, const char* pszOldPasswd, const char* pszNewPasswd,
                             const CLTK_BINSTR* pEncPriKey, CLTK_BINSTR* pNewPriKey);
int CLTK_PRIKEY_CheckKeyPair(CLTK_API_CTX* ctx, const CLTK_BINSTR* pCert,
                             const CLTK_BINSTR* pPriKey);
int CLTK_PRIKEY_GetPriKeyInfo(CLTK_API_CTX* ctx, const CLTK_BINSTR* pPriKey, char pszAlg[128],
                              char pszKeySize[20]);

// The first two in C++: they throw ApiError, a wrong password as kErrWrongKeyPassword.
namespace keystead::cltk {
ByteString encryptPrivateKey(int cipherNumber, std::string_view password, ByteView key);
ByteString decryptPrivateKey(std::string_view password, ByteView encrypted);
}  // namespace keystead::cltk
