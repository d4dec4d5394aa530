// CMS signed and enveloped messages. Readers take a bare structure or a ContentInfo. Signer
// certificates are returned, never validated. Building or opening an envelope makes its content key
// the context's session key.
#pragma once

#include "keystead/cltk/algorithms.h"
#include "keystead/cltk/context.h"

namespace keystead::cltk {
enum MessageOption : int {
    // For sign-and-encrypt, a SignedAndEnvelopedData. A SignedData is the same in either form.
    kPkcs7Form = 0x01,
    kWithContentInfo = 0x02,
    kDetached = 0x04,
    kWithCaCertificates = 0x08,
};
}  // namespace keystead::cltk

// `nHashAlg` is not used: the digest follows the certificate.
int CLTK_CMS_SignData(CLTK_API_CTX* ctx, int nOptions, const CLTK_BINSTR* pCert,
                      const CLTK_BINSTR* pPriKey, const CLTK_BINSTR* pData, int nHashAlg,
                      CLTK_BINSTR* pSignedData);
// `pData` is needed for a detached message, and must be what the others have signed.
int CLTK_CMS_AddSigner(CLTK_API_CTX* ctx, int nOptions, const CLTK_BINSTR* pCert,
                       const CLTK_BINSTR* pPriKey, const CLTK_BINSTR* pData, int nHashAlg,
                       CLTK_BINSTR* pSignedData);
// `pData` receives the content; with kDetached it is an input, and holds the content.
int CLTK_CMS_VerifyData(CLTK_API_CTX* ctx, int nOptions, const CLTK_BINSTR* pSignedData,
                        CLTK_BINSTR* pData, int* pSignerCertCnt);
// A signer of the last verified message. Without a signing time: 0, or an empty text.
int CLTK_CMS_GetSignerCert(CLTK_API_CTX* ctx, int nIndex, CLTK_BINSTR* pSignerCert, int* pSignTime);
int CLTK_CMS_GetSignerCert2(CLTK_API_CTX* ctx, int nIndex, CLTK_BINSTR* pSignerCert,
                            char pszSignTime[15]);

int CLTK_CMS_EncryptData(CLTK_API_CTX* ctx, int nOptions, const CLTK_BINSTR* pCert,
                         const CLTK_BINSTR* pData, int nSymAlg, CLTK_BINSTR* pEnvelopedData);
// `pCerts` is an object set.
int CLTK_CMS_EncryptDataWithMultiReps(CLTK_API_CTX* ctx, int nOptions, const CLTK_BINSTR* pCerts,
                                      const CLTK_BINSTR* pData, int nSymAlg,
                                      CLTK_BINSTR* pEnvelopedData);
int CLTK_CMS_DecryptData(CLTK_API_CTX* ctx, const CLTK_BINSTR* pCert, const CLTK_BINSTR* pPriKey,
                         const CLTK_BINSTR* pEnvelopedData, CLTK_BINSTR* pData);

int CLTK_CMS_SignAndEncData(CLTK_API_CTX* ctx, int nOptions, const CLTK_BINSTR* pSignerCert,
                            const CLTK_BINSTR* pSignerPriKey, const CLTK_BINSTR* pRecipientCert,
                            const CLTK_BINSTR* pData, int nSymAlg,
                            CLTK_BINSTR* pSignedAndEnvlopedData);
// Verifies every signature and returns the first signer.
int CLTK_CMS_VerifyAndDecData(CLTK_API_CTX* ctx, int nOptions, const CLTK_BINSTR* pCert,
                              const CLTK_BINSTR* pPriKey, const CLTK_BINSTR* pSignedAndEnvlopedData,
                              CLTK_BINSTR* pData, CLTK_BINSTR* pSignerCert);

namespace keystead::cltk {

// CLTK_CMS_SignData for callers inside the manager, with the same checks, codes and texts. It
// throws ApiError.
ByteString signMessage(CLTK_API_CTX& ctx, int options, ByteView certificate, ByteView privateKey,
                       ByteView data);

}  // namespace keystead::cltk
