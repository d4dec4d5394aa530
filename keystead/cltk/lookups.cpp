/*
 * Finds the CAs and the root above a certificate, and asks a trusted root's list about another
 * root. The flat functions check their arguments and run the work inside apiCall. Root lookups can
 * be answered from the root kept in the context, while trust questions need a configuration file
 * to have been set.
 */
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

namespace {

const std::string kNoRoot = "신뢰여부를 확인할 최상위 인증서를 지정하세요."_ko;

void requireConfiguration(const CLTK_API_CTX& ctx) {
    ensure(!ctx.pszConfFilePath.empty(), kErrNoConfigFile);
}

}  // namespace

ByteString keystead::cltk::rootCertificateOf(CLTK_API_CTX& ctx, ByteView certificate) {
    // The remembered root answers only when no certificate is given; one that is given is looked
    // up afresh. With neither, requireInput refuses the call.
    if (certificate.empty() && ctx.pRootCert) {
        return *ctx.pRootCert;
    }
    return fetchRoot(ctx, requireInput(certificate, "인증서를 지정해 주세요."_ko)).encoding();
}

bool keystead::cltk::isTrustedBy(CLTK_API_CTX& ctx, ByteView trustedRoot, ByteView root) {
    requireInput(trustedRoot, standardText(kErrNoTrustedRoot));
    requireInput(root, kNoRoot);
    requireConfiguration(ctx);
    return kitStep(kErrBadCertificate,
                   [&] { return isListedBy(ctx, root, kit::Certificate(trustedRoot)); });
}

int CLTK_UTIL_GetRootCert(CLTK_API_CTX* ctx, const CLTK_BINSTR* pCert, CLTK_BINSTR* pRootCert) {
    return apiCall(ctx, __func__, [&] {
        setOutput(pRootCert, rootCertificateOf(*ctx, viewOf(pCert)), "pRootCert");
    });
}

int CLTK_UTIL_IsTrustCert(CLTK_API_CTX* ctx, const CLTK_BINSTR* pTrustedRoot,
                          const CLTK_BINSTR* pRootCert, char* pIsTrust) {
    return apiCall(ctx, __func__, [&] {
        // isTrustedBy makes these checks again. They come first here so that a missing certificate
        // is reported ahead of a null pIsTrust.
        const ByteView trusted = requireInput(pTrustedRoot, standardText(kErrNoTrustedRoot));
        const ByteView root = requireInput(pRootCert, kNoRoot);
        requireOutput(pIsTrust, "pIsTrust");
        requireConfiguration(*ctx);
        *pIsTrust = static_cast<char>(isTrustedBy(*ctx, trusted, root));
    });
}
