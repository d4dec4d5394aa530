// PKCS #12 files. Certificates and keys cross as object sets in which the i-th certificate belongs
// to the i-th key, and CA certificates as a CA list.
#pragma once

#include "keystead/cltk/cms.h"
#include "keystead/cltk/context.h"

// kWithCaCertificates adds those above the last certificate.
int CLTK_PFX_ExportMultiPair(CLTK_API_CTX* ctx, int nOptions, const char* pszPasswd,
                             const CLTK_BINSTR* pCerts, const CLTK_BINSTR* pPriKeys,
                             CLTK_BINSTR* pPFX);
// One certificate and one key, not in sets.
int CLTK_PFX_ExportMultiPair2(CLTK_API_CTX* ctx, const char* pszPasswd, const CLTK_BINSTR* pCert,
                              const CLTK_BINSTR* pPriKey, const CLTK_BINSTR* pCaPubs,
                              CLTK_BINSTR* pPFX);
// `pCaPubs` stays as it is when the file has no CA certificates.
int CLTK_PFX_ImportMultiPair(CLTK_API_CTX* ctx, const char* pszPasswd, const CLTK_BINSTR* pPFX,
                             CLTK_BINSTR* pCerts, CLTK_BINSTR* pPriKeys, CLTK_BINSTR* pCaPubs);

namespace keystead::cltk {

struct PfxPairs {
    ByteString certificates;  // Object sets, in step.
    ByteString keys;
    ByteString caPubs;  // Empty when the file has no CA certificates.
};

// The functions above for callers inside the manager, with the same checks, codes and texts. They
// throw ApiError.
ByteString exportPfx(CLTK_API_CTX& ctx, int options, std::string_view password,
                     ByteView certificates, ByteView keys);
PfxPairs importPfx(std::string_view password, ByteView file);

}  // namespace keystead::cltk
