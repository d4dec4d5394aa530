// General cryptography: the context's session key and encryption with it, key pairs, signatures,
// RSA encryption, digests and MACs. algorithms.h has the numbers. `pData` may be null or empty,
// except for RSA encryption.
#pragma once

#include "keystead/cltk/algorithms.h"
#include "keystead/cltk/context.h"

namespace keystead::cltk {
enum RsaVersion : int { kRsaVersion1 = 1, kRsaVersion2 = 2 };
enum PaddingNumber : int { kPaddingPkcs5 = 1, kPaddingCountLessOne = 2, kPaddingNone = 3 };
enum KeyKindNumber : int { kPrivateKey = 1, kPublicKeyOrCertificate = 2 };
}  // namespace keystead::cltk

// With version 2 (OAEP, which is not offered) RSA encryption fails.
int CLTK_CRYPT_SetRSAVersion(CLTK_API_CTX* ctx, int nVersion);
int CLTK_CRYPT_SetPaddingType(CLTK_API_CTX* ctx, int nKind);
// From here on each encryption or decryption continues the one before it.
int CLTK_CRYPT_UseChangedKeyAndIV(CLTK_API_CTX* ctx);

int CLTK_CRYPT_GenKeyAndIV(CLTK_API_CTX* ctx, int nSymAlg);
int CLTK_CRYPT_SetKeyAndIV(CLTK_API_CTX* ctx, int nSymAlg, const CLTK_BINSTR* pKey,
                           const CLTK_BINSTR* pIV);
int CLTK_CRYPT_GetKeyAndIV(CLTK_API_CTX* ctx, int* pSymAlg, CLTK_BINSTR* pKey, CLTK_BINSTR* pIV);
// The state of the chain.
int CLTK_CRYPT_SetChangedKeyAndIV(CLTK_API_CTX* ctx, int nSymAlg, const CLTK_BINSTR* pKey,
                                  const CLTK_BINSTR* pIV);
int CLTK_CRYPT_GetChangedKeyAndIV(CLTK_API_CTX* ctx, CLTK_BINSTR* pKey, CLTK_BINSTR* pIV);
int CLTK_CRYPT_Encrypt(CLTK_API_CTX* ctx, const CLTK_BINSTR* pData, CLTK_BINSTR* pCipherText);
int CLTK_CRYPT_Decrypt(CLTK_API_CTX* ctx, const CLTK_BINSTR* pData, CLTK_BINSTR* pPlainText);

int CLTK_CRYPT_GenRandom(CLTK_API_CTX* ctx, int nLength, CLTK_BINSTR* pRandom);
// A DER PrivateKeyInfo and SubjectPublicKeyInfo.
int CLTK_CRYPT_GenKeyPair(CLTK_API_CTX* ctx, int nAlg, CLTK_BINSTR* pPriKey, CLTK_BINSTR* pPubKey);

// `pCert` is a certificate or a SubjectPublicKeyInfo; signing needs it only for DSA and KCDSA.
int CLTK_CRYPT_Sign(CLTK_API_CTX* ctx, const CLTK_BINSTR* pCert, const CLTK_BINSTR* pPriKey,
                    int nHashAlg, const CLTK_BINSTR* pData, CLTK_BINSTR* pSignature);
int CLTK_CRYPT_Verify(CLTK_API_CTX* ctx, const CLTK_BINSTR* pCert, int nHashAlg,
                      const CLTK_BINSTR* pData, const CLTK_BINSTR* pSignature);
int CLTK_CRYPT_AsymEncrypt(CLTK_API_CTX* ctx, int nKeyKind, const CLTK_BINSTR* pKey,
                           const CLTK_BINSTR* pData, CLTK_BINSTR* pEncData);
int CLTK_CRYPT_AsymDecrypt(CLTK_API_CTX* ctx, int nKeyKind, const CLTK_BINSTR* pKey,
                           const CLTK_BINSTR* pEncData, CLTK_BINSTR* pData);

int CLTK_CRYPT_Hash(CLTK_API_CTX* ctx, int nHashAlg, const CLTK_BINSTR* pData,
                    CLTK_BINSTR* pDigest);
namespace keystead::cltk {
// CLTK_CRYPT_Hash in C++: throws ApiError.
ByteString digestOf(int hashNumber, ByteView data);
}  // namespace keystead::cltk
int CLTK_CRYPT_GenMAC(CLTK_API_CTX* ctx, int nMacAlg, const CLTK_BINSTR* pKey,
                      const CLTK_BINSTR* pData, CLTK_BINSTR* pMAC);
int CLTK_CRYPT_GenMAC_Passwd(CLTK_API_CTX* ctx, int nMacAlg, const char* pszPasswd,
                             const CLTK_BINSTR* pData, CLTK_BINSTR* pMAC);
int CLTK_CRYPT_VerifyMAC(CLTK_API_CTX* ctx, int nMacAlg, const CLTK_BINSTR* pKey,
                         const CLTK_BINSTR* pData, const CLTK_BINSTR* pMAC);
int CLTK_CRYPT_VerifyMAC_Passwd(CLTK_API_CTX* ctx, int nMacAlg, const char* pszPasswd,
                                const CLTK_BINSTR* pData, const CLTK_BINSTR* pMAC);
