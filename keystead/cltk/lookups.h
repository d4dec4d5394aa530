// Looking up the CAs above a certificate, and what a trusted root says of another root.
#pragma once

#include "keystead/cltk/context.h"

// A CA list, root first, which has not been validated.
int CLTK_UTIL_GetCertPath(CLTK_API_CTX* ctx, const CLTK_BINSTR* pCert, CLTK_BINSTR* pPath);

// Without a certificate: the root of the last validation that checked for revocation.
int CLTK_UTIL_GetRootCert(CLTK_API_CTX* ctx, const CLTK_BINSTR* pCert, CLTK_BINSTR* pRootCert);

// 1 when the trust list of the trusted root names the other root, else 0.
int CLTK_UTIL_IsTrustCert(CLTK_API_CTX* ctx, const CLTK_BINSTR* pTrustedRoot,
                          const CLTK_BINSTR* pRootCert, char* pIsTrust);

// The last two in C++, throwing ApiError.
namespace keystead::cltk {
// An empty certificate asks for the root of the last validation, as above.
ByteString rootCertificateOf(CLTK_API_CTX& ctx, ByteView certificate);
bool isTrustedBy(CLTK_API_CTX& ctx, ByteView trustedRoot, ByteView root);
}  // namespace keystead::cltk
