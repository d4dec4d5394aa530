// The user's certificate store (win_cert_store.h): adding to it, and reading the personal store
// "MY" through a listing that the context keeps. Indexes count from 0.
#pragma once

#include "keystead/cltk/context.h"

// Bit 0 of `nOptions` makes the keys exportable; bit 1 has the user consent to each export.
int CLTK_MEDIA_WINS_WriteCertAndPriKey(CLTK_API_CTX* ctx, uint8_t nOptions, const char* pszPasswd,
                                       const CLTK_BINSTR* pPFX);
// A certificate that the store already has is a success.
int CLTK_MEDIA_WINS_WriteCert(CLTK_API_CTX* ctx, const CLTK_BINSTR* pCert);

// Makes the listing: of all certificates, or of those whose issuer has the given common name.
int CLTK_MEDIA_WINS_GetCertCnt(CLTK_API_CTX* ctx, const char* pszIssuerCN, int* pCnt);
// `*pType` becomes 1 for signing and 2 for key management, and otherwise stays as it is.
int CLTK_MEDIA_WINS_GetCertDN(CLTK_API_CTX* ctx, int nIndex, int nSize, int* pType, char* pszIssDN,
                              char* pszSubDN);
int CLTK_MEDIA_WINS_ReadCert(CLTK_API_CTX* ctx, int nIndex, CLTK_BINSTR* pCert);
int CLTK_MEDIA_WINS_ReadPriKey(CLTK_API_CTX* ctx, int nIndex, CLTK_BINSTR* pPriKey);
// Unlike other CA lists, this one begins with the nearest issuer.
int CLTK_MEDIA_WINS_ReadCaPubs(CLTK_API_CTX* ctx, int nIndex, CLTK_BINSTR* pCaPubs);

namespace keystead::cltk {

// The functions above for callers inside the manager, with the same checks, codes and texts. They
// throw ApiError.
void writeStoreCertAndKey(uint8_t options, std::string_view password, ByteView pfx);
void writeStoreCert(ByteView certificate);
// The size of the listing that it makes.
int listStoreCerts(CLTK_API_CTX& ctx, std::string_view issuerCn);

}  // namespace keystead::cltk
