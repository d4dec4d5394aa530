// Object sets, the comparison of distinguished names, and the subscriber identity check.
#pragma once

#include "keystead/cltk/context.h"

// An empty `pObjs` stands for an empty set.
int CLTK_UTIL_AddObject(CLTK_API_CTX* ctx, const CLTK_BINSTR* pObj, CLTK_BINSTR* pObjs);
int CLTK_UTIL_GetObjectCount(CLTK_API_CTX* ctx, const CLTK_BINSTR* pObjs, int* pCnt);
int CLTK_UTIL_GetObject(CLTK_API_CTX* ctx, const CLTK_BINSTR* pObjs, int nIndex, CLTK_BINSTR* pObj);

// 0 when both hold the same attributes, in any order.
int CLTK_UTIL_CompareDN(CLTK_API_CTX* ctx, const char* pszDN1, const char* pszDN2);

// From a decrypted private key.
int CLTK_VID_GetRandomFromPriKey(CLTK_API_CTX* ctx, const CLTK_BINSTR* pPriKey,
                                 CLTK_BINSTR* pRandom);
// 0 when the registration number and the random value give the certificate's VID.
int CLTK_VID_Verify(CLTK_API_CTX* ctx, const CLTK_BINSTR* pCert, const CLTK_BINSTR* pRandom,
                    const char* pszIDN);

// The same in C++, throwing ApiError.
namespace keystead::cltk {
ByteString objectAt(ByteView set, int index);
// Throws kErrDifferentDn when they differ.
void requireSameDn(std::string_view first, std::string_view second);
ByteString identityRandomOf(ByteView privateKey);
// Throws kErrNotTheOwner when they do not.
void requireIdentity(ByteView certificate, ByteView random, std::string_view idn);
}  // namespace keystead::cltk
