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

// From the certificate's distribution points: its CRL, or for a CA's certificate its ARL.
int CLTK_DSAP_GetCRLByCert(CLTK_API_CTX* ctx, const CLTK_BINSTR* pCert, CLTK_BINSTR* pCRL);
