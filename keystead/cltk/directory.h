// Fetching objects that CAs publish in LDAP directories and at HTTP locations. Nothing that comes
// back has been verified.
#pragma once

#include "keystead/cltk/context.h"

enum : int {
    CLTK_DSAP_CA_CERT = 1,
    CLTK_DSAP_SIGN_CERT = 2,
    CLTK_DSAP_KM_CERT = 3,
    CLTK_DSAP_ARL = 5,
    CLTK_DSAP_CRL = 6,
    CLTK_DSAP_DELTA_CRL = 7,
    CLTK_DSAP_CTL = 8,
};

// The type, not the URL, names the LDAP attribute; for HTTP it plays no part.
int CLTK_DSAP_GetDataByURL(CLTK_API_CTX* ctx, int nType, const char* pszURL, CLTK_BINSTR* pData);

namespace keystead::cltk {

// CLTK_DSAP_GetDataByURL for callers inside the manager, with the same checks, codes and texts. It
// throws ApiError, and like the flat function leaves a misfit's error in the context.
ByteString getDirectoryData(CLTK_API_CTX& ctx, int type, std::string_view location);

}  // namespace keystead::cltk

// From the certificate's distribution points: its CRL, or for a CA's certificate its ARL.
int CLTK_DSAP_GetCRLByCert(CLTK_API_CTX* ctx, const CLTK_BINSTR* pCert, CLTK_BINSTR* pCRL);
