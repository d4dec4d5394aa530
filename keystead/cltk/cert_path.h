// Finding the CA certificates above a certificate. The result is a CA list, root first, that has
// not been validated. Failures are ApiErrors.
#pragma once

#include "keystead/cltk/context.h"

namespace keystead::cltk {

// In place of a certificate type: the subject is the DN text of an indirect CRL's issuer, whose
// certificate ends the list.
inline constexpr int kCrlIssuerType = 255;

enum class CacheUse { Read, Refresh };

struct AcquiredPath {
    ByteString caList;
    bool fromCache = false;
};

// The context's own list, else the cached one, else a fetched one, which is then cached.
AcquiredPath acquireCertPath(const CLTK_API_CTX& ctx, int type, ByteView subject, CacheUse use);
ByteString acquireCertPath(const CLTK_API_CTX& ctx, ByteView certificate);

// Fetched afresh, through verified issuers only.
kit::Certificate fetchRoot(const CLTK_API_CTX& ctx, ByteView certificate);

// Stores a file below the context's home folder, for whose loss nobody is the worse.
void storeInHome(const CLTK_API_CTX& ctx, const std::string& relativePath, ByteView content);

}  // namespace keystead::cltk
