// Time-stamp tokens (RFC 3161). A token's signature is verified with the certificate that it
// carries; validating that certificate is the caller's task.
#pragma once

#include "keystead/cltk/context.h"

// The policy, if any, has blanks between its arcs. With `nSigned` 1 the request is signed.
int CLTK_TSP_TimeStampData(CLTK_API_CTX* ctx, const char* pszIP, int nPort, int nHashAlg,
                           const char* pszPolicy, const CLTK_BINSTR* pData, int nSigned,
                           const CLTK_BINSTR* pCert, const CLTK_BINSTR* pPriKey,
                           CLTK_BINSTR* pTimeStampToken);

// Only for SHA-1, MD5 and HAS-160 imprints.
int CLTK_TSP_VerifyToken(CLTK_API_CTX* ctx, const CLTK_BINSTR* pData, const CLTK_BINSTR* pToken);

// Each text buffer has `nSize` bytes.
int CLTK_TSP_GetTokenInfo(CLTK_API_CTX* ctx, const CLTK_BINSTR* pToken, int nSize, char* pszPolicy,
                          char* pszHashAlg, CLTK_BINSTR* pHashValue, CLTK_BINSTR* pSerialNum,
                          int* pGenTime, int* pMicroseconds, CLTK_BINSTR* pNonce,
                          CLTK_BINSTR* pTSACert);
int CLTK_TSP_GetTokenInfo_Text(CLTK_API_CTX* ctx, const CLTK_BINSTR* pToken, int nSize,
                               char* pszPolicy, char* pszHashAlg, char* pszHashValue,
                               char* pszSerialNum, char* pszGenTime, char* pszNonce,
                               CLTK_BINSTR* pTSACert);
