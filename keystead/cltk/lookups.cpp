#include "keystead/cltk/lookups.h"

#include "keystead/cltk/api_call.h"
#include "keystead/cltk/cert_path.h"
#include "keystead/cltk/validation/trust_lists.h"

using namespace keystead;
using namespace keystead::cltk;

int CLTK_UTIL_GetCertPath(CLTK_API_CTX* ctx, const CLTK_BINSTR* pCert, CLTK_BINSTR* pPath) {
    return apiCall(ctx, __func__, [&] {
        const ByteView certificate = requireInput(pCert, "인증서(pCert)를 지정해 주세요."_ko);
        requireOutput(pPath, "pPath");
        setOutput(pPath, acquireCertPath(*ctx, certificate), "pPath");
    });
}

int CLTK_UTIL_GetRootCert(CLTK_API_CTX* ctx, const CLTK_BINSTR* pCert, CLTK_BINSTR* pRootCert) {
    return apiCall(ctx, __func__, [&] {
        const ByteString root = viewOf(pCert).empty() && ctx->pRootCert
                                    ? *ctx->pRootCert
                                    : fetchRoot(*ctx, requireCertificate(pCert)).encoding();
        setOutput(pRootCert, root, "pRootCert");
    });
}

int CLTK_UTIL_IsTrustCert(CLTK_API_CTX* ctx, const CLTK_BINSTR* pTrustedRoot,
                          const CLTK_BINSTR* pRootCert, char* pIsTrust) {
    return apiCall(ctx, __func__, [&] {
        const ByteView trusted = requireInput(pTrustedRoot, standardText(kErrNoTrustedRoot));
        const ByteView root =
            requireInput(pRootCert, "신뢰여부를 확인할 최상위 인증서를 지정하세요."_ko);
        requireOutput(pIsTrust, "pIsTrust");
        ensure(!ctx->pszConfFilePath.empty(), kErrNoConfigFile);
        *pIsTrust = kitStep(kErrBadCertificate,
                            [&] { return isListedBy(*ctx, root, kit::Certificate(trusted)); });
    });
}
