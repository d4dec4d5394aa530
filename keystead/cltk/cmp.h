// A certificate's life at the CA, over CMP, with its keys in memory. Keys are unencrypted
// PrivateKeyInfos. The functions ending in 2 take and give three parallel object sets: type names
// ("sign", "km" or another), certificates and keys.
#pragma once

#include "keystead/cltk/cmp/exchanges.h"
#include "keystead/cltk/context.h"

enum : int { CLTK_CMP_TCP = 1, CLTK_CMP_HTTP = 2 };

// These are not the CRLReason codes.
enum : int {
    CLTK_REASON_UNSPECIFIED = 1,
    CLTK_REASON_KEY_COMPROMISE = 2,
    CLTK_REASON_AFFILIATION_CHANGED = 3,
    CLTK_REASON_SUPERSEDED = 4,
    CLTK_REASON_CESSATION_OF_OPERATION = 5,
    CLTK_REASON_CERTIFICATE_HOLD = 6,
    CLTK_REASON_PRIVILEGE_WITHDRAWN = 7,
};

// After kErrCaConnect or kErrCaTimeOut no certificate has been issued, so the call may be repeated
// over the other transport.
int CLTK_CMP_SetProtocol(CLTK_API_CTX* ctx, int nProtocol);

// With an identification number, identity data is enciphered for the certificate at
// `pszCaKmCertURL`, and the signing key comes back with its random value.
int CLTK_CMP_CertRequest(CLTK_API_CTX* ctx, const char* pszIP, int nPort, const char* pszRefNum,
                         const char* pszAuthCode, const char* pszIDN, const char* pszCaKmCertURL,
                         CLTK_BINSTR* pSignCert, CLTK_BINSTR* pSignPriKey, CLTK_BINSTR* pKMCert,
                         CLTK_BINSTR* pKMPriKey, CLTK_BINSTR* pCaPubs);
int CLTK_CMP_CertRequest2(CLTK_API_CTX* ctx, const char* pszIP, int nPort, const char* pszRefNum,
                          const char* pszAuthCode, const char* pszIDN, const char* pszCaKmCertURL,
                          CLTK_BINSTR* pTypes, CLTK_BINSTR* pCerts, CLTK_BINSTR* pPriKeys,
                          CLTK_BINSTR* pCaPubs);

// The results replace the inputs, which must therefore be records that the library filled. New keys
// are made when the low byte of `nNewKey` is 1.
int CLTK_CMP_CertUpdate(CLTK_API_CTX* ctx, const char* pszIP, int nPort, int nNewKey,
                        const char* pszIDN, const char* pszCaKmCertURL, CLTK_BINSTR* pSignCert,
                        CLTK_BINSTR* pSignPriKey, CLTK_BINSTR* pKMCert, CLTK_BINSTR* pKMPriKey,
                        CLTK_BINSTR* pCaPubs);
int CLTK_CMP_CertUpdate2(CLTK_API_CTX* ctx, const char* pszIP, int nPort, int nNewKey,
                         const char* pszIDN, const char* pszCaKmCertURL, CLTK_BINSTR* pTypes,
                         CLTK_BINSTR* pCerts, CLTK_BINSTR* pPriKeys, CLTK_BINSTR* pCaPubs);

int CLTK_CMP_CertRevoke(CLTK_API_CTX* ctx, const char* pszIP, int nPort, int nReason,
                        const CLTK_BINSTR* pSignCert, const CLTK_BINSTR* pSignPriKey,
                        const CLTK_BINSTR* pKMCert, const CLTK_BINSTR* pKMPriKey);
int CLTK_CMP_CertRevoke2(CLTK_API_CTX* ctx, const char* pszIP, int nPort, int nReason,
                         const CLTK_BINSTR* pTypes, const CLTK_BINSTR* pCerts,
                         const CLTK_BINSTR* pPriKeys);

int CLTK_CMP_CertRecovery(CLTK_API_CTX* ctx, const char* pszIP, int nPort, const char* pszRefNum,
                          const char* pszAuthCode, const CLTK_BINSTR* pSignCert,
                          const CLTK_BINSTR* pSignPriKey, CLTK_BINSTR* pKMCert,
                          CLTK_BINSTR* pKMPriKey);

namespace keystead::cltk {

// The three object sets of the functions ending in 2, and the CA list.
struct CmpSets {
    ByteString types;
    ByteString certificates;
    ByteString keys;
    ByteString caPubs;  // Empty when the CA sent none.
};

// Where a request goes, and the identity data that it carries. Views of the caller's texts.
struct CmpAuthority {
    std::string_view host;
    int port = 0;
    IdentityInput identity;
};

// The functions above for callers inside the manager, with the same checks, codes and texts. They
// throw ApiError.
void setCmpProtocol(CLTK_API_CTX& ctx, int protocol);
CmpSets requestCertificates(CLTK_API_CTX& ctx, const CmpAuthority& authority,
                            std::string_view referenceNumber, std::string_view authorisationCode);
CmpSets updateCertificates(CLTK_API_CTX& ctx, const CmpAuthority& authority, int newKey,
                           const CmpSets& held);
void revokeCertificates(CLTK_API_CTX& ctx, const CmpAuthority& authority, int reason,
                        const CmpSets& held);

}  // namespace keystead::cltk
