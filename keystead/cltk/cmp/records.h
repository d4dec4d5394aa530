// Between the records of the CMP functions and the items of the exchanges. Throws ApiError.
#pragma once

#include "keystead/cltk/binstr.h"
#include "keystead/cltk/cmp/exchanges.h"

namespace keystead::cltk {

// Either text may be null.
IdentityInput identityInput(const char* idn, const char* caKmCertificateLocation);

inline bool wantsNewKeys(int nNewKey) {
    return static_cast<uint8_t>(nNewKey) == 1;
}

// An item for each certificate that is given; it needs its key.
CmpItems itemsOfPairs(const CLTK_BINSTR* pSignCert, const CLTK_BINSTR* pSignPriKey,
                      const CLTK_BINSTR* pKMCert, const CLTK_BINSTR* pKMPriKey);

// An item of another type fails with kErrSpecialCertificateIssued, after those before it are out.
void outputPairs(const CmpItems& items, CLTK_BINSTR* pSignCert, CLTK_BINSTR* pSignPriKey,
                 CLTK_BINSTR* pKMCert, CLTK_BINSTR* pKMPriKey);

}  // namespace keystead::cltk
