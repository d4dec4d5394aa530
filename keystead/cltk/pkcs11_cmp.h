// A certificate's life at the CA, as in cmp.h, with its keys on the token. The user must be logged
// in. Key IDs that are both input and output must be records that the library filled.
#pragma once

#include "keystead/cltk/cmp.h"

enum : int { CLTK_MOVE_TO_TOKEN = 1, CLTK_MOVE_FROM_TOKEN = 2 };

// A failure leaves nothing on the token.
int CLTK_PKCS11_CMP_CertRequest(CLTK_API_CTX* ctx, const char* pszIP, int nPort,
                                const char* pszRefNum, const char* pszAuthCode, const char* pszIDN,
                                const char* pszCaKmCertURL, CLTK_BINSTR* pSignKeyID,
                                CLTK_BINSTR* pKMKeyID);

// An old pair is deleted only once its successor is stored. So a failure on the key-management pair
// leaves the new signing pair beside the old key-management pair.
int CLTK_PKCS11_CMP_CertUpdate(CLTK_API_CTX* ctx, const char* pszIP, int nPort, int nNewKey,
                               const char* pszIDN, const char* pszCaKmCertURL,
                               CLTK_BINSTR* pSignKeyID, CLTK_BINSTR* pKMKeyID);

// An update that changes the medium: from certificates and keys to key IDs, or the other way, which
// needs new keys and deletes the old ones from the token.
int CLTK_PKCS11_CMP_CertUpdate2(CLTK_API_CTX* ctx, const char* pszIP, int nPort, int nNewKey,
                                int nDirection, const char* pszIDN, const char* pszCaKmCertURL,
                                CLTK_BINSTR* pSignCert, CLTK_BINSTR* pSignPriKey,
                                CLTK_BINSTR* pKMCert, CLTK_BINSTR* pKMPriKey,
                                CLTK_BINSTR* pSignKeyID, CLTK_BINSTR* pKMKeyID);

int CLTK_PKCS11_CMP_CertRevoke(CLTK_API_CTX* ctx, const char* pszIP, int nPort, int nReason,
                               const CLTK_BINSTR* pSignKeyID, const CLTK_BINSTR* pKMKeyID);

namespace keystead::cltk {

struct TokenKeyIds {
    ByteString signKeyId;
    ByteString kmKeyId;
};

// The functions above for callers inside the manager, with the same checks, codes and texts. They
// throw ApiError; a request that brings a certificate of another type gives no key IDs.
TokenKeyIds requestCertificatesOnToken(CLTK_API_CTX& ctx, const CmpAuthority& authority,
                                       std::string_view referenceNumber,
                                       std::string_view authorisationCode);
TokenKeyIds updateCertificatesOnToken(CLTK_API_CTX& ctx, const CmpAuthority& authority, int newKey,
                                      const TokenKeyIds& held);
void revokeCertificatesOnToken(CLTK_API_CTX& ctx, const CmpAuthority& authority, int reason,
                               const TokenKeyIds& held);

}  // namespace keystead::cltk
