// Whether a certificate is valid: its path up to a trusted root, and its revocation by ARL, OCSP
// and CRL. These calls block on the network, and write their steps to the trace log.
#pragma once

#include <string_view>

#include "keystead/cltk/api_call.h"
#include "keystead/cltk/context.h"

// What a certificate is to be valid for. Any other number checks no key usage.
enum : int {
    CLTK_CERT_SIGN = 1,
    CLTK_CERT_KM = 2,
    CLTK_CERT_OCSP_SERVER = 3,
    CLTK_CERT_TSA_SERVER = 4,
};

// Bits of the scope. The second and third are refused.
enum : int {
    CLTK_SCOPE_WHOLE_PATH = 0x01,
    CLTK_SCOPE_CA_ONLY = 0x02,
    CLTK_SCOPE_END_ONLY = 0x04,
    CLTK_SCOPE_NO_EXPLICIT_POLICY = 0x10,
    CLTK_SCOPE_STRICT_END = 0x20,
};

// Bits of the revocation mode. With CLTK_CHECK_CRL, a certificate whose responder fails and that
// names no CRL passes; CLTK_CHECK_OCSP without it is the strict form.
enum : int { CLTK_CHECK_ARL = 0x01, CLTK_CHECK_CRL = 0x02, CLTK_CHECK_OCSP = 0x04 };

int CLTK_CERT_AddTrustedCert(CLTK_API_CTX* ctx, const CLTK_BINSTR* pCert);

// A CA list that takes the place of the cache and the directories from now on.
int CLTK_CERT_SetCaPubs(CLTK_API_CTX* ctx, const CLTK_BINSTR* pCaPubs);

// A scope of 0 and an empty time change nothing. A URL, an ARL or a CRL is refused, after the
// settings before it have been stored.
int CLTK_CERT_SetVerifyEnv1(CLTK_API_CTX* ctx, int nScope, int nRevocationMode, char cFlag,
                            const char* pszOcspURL);
int CLTK_CERT_SetVerifyEnv2(CLTK_API_CTX* ctx, const char* pszTime, const CLTK_BINSTR* pARL,
                            const CLTK_BINSTR* pCRL);

// The policies are dotted identifiers between ";" or "|"; none means any. With `cSignedOcsp` 1 the
// requester signs the OCSP request.
int CLTK_CERT_Verify(CLTK_API_CTX* ctx, const CLTK_BINSTR* pCert, int nType,
                     const char* pszPolicies, char cSignedOcsp, const CLTK_BINSTR* pReqCert,
                     const CLTK_BINSTR* pReqPriKey);

// AddTrustedCert, SetVerifyEnv1 and Verify in C++, throwing ApiError.
namespace keystead::cltk {

struct OcspRequester;

void addTrustedRoot(CLTK_API_CTX& ctx, ByteView root);
void setValidationScope(CLTK_API_CTX& ctx, int scope, int revocationMode, std::string_view ocspUrl);

// What a validation found of a certificate that it could check: revoked, or of unknown status.
// The context keeps its text without the operation's name when it is the responder's own.
class ValidationVerdict : public ApiError {
public:
    ValidationVerdict(const ApiError& finding, bool responderText)
        : ApiError(finding), responderText_(responderText) {}
    ValidationVerdict(const ValidationVerdict&) = default;
    ValidationVerdict& operator=(const ValidationVerdict&) = default;
    ~ValidationVerdict() override;

    bool responderText() const { return responderText_; }

private:
    bool responderText_;
};

// Throws a ValidationVerdict for the finding, and ApiError when the certificate could not be
// checked. Without a requester the OCSP request goes unsigned.
void verifyCertificate(CLTK_API_CTX& ctx, ByteView certificate, int type, std::string_view policies,
                       const OcspRequester* requester = nullptr);

}  // namespace keystead::cltk

// Without a URL the certificate's own responder is asked. The responder's certificate is validated
// only when the context has trusted roots and a configuration file.
int CLTK_OCSP_CheckCertStatus(CLTK_API_CTX* ctx, const char* pszURL, const CLTK_BINSTR* pCert,
                              char cSigned, const CLTK_BINSTR* pReqCert,
                              const CLTK_BINSTR* pReqPriKey);
