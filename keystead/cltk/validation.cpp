/*
 * Keeps the trust settings in the context and validates certificates by them, and can also ask an
 * OCSP responder about a single certificate. The setters store roots, scope, revocation mode and
 * time, so they have to run before a validation, which requires at least a root set and a
 * configuration path. A finding of revoked or unknown is held back while the responder's own
 * certificate is validated, and only then reported. Progress and causes of failure go to the
 * trace.
 */
#include "keystead/cltk/validation.h"

#include "keystead/cltk/api_call.h"
#include "keystead/cltk/cert_path.h"
#include "keystead/cltk/checks.h"
#include "keystead/cltk/trace.h"
#include "keystead/cltk/validation/run.h"
#include "keystead/kit/lists.h"
#include "keystead/kit/locations.h"

using namespace keystead;
using namespace keystead::cltk;

namespace {

// Only the value 1 asks for signed OCSP requests; otherwise the certificate and key are ignored,
// even when given. Both are copied, so the result does not depend on the caller's buffers.
std::optional<OcspRequester> requesterOf(char isSigned, const CLTK_BINSTR* certificate,
                                         const CLTK_BINSTR* key) {
    if (isSigned != 1) {
        return std::nullopt;
    }
    return OcspRequester{
        ByteString(requireInput(certificate, "OCSP 요청자의 인증서를 지정하세요."_ko)),
        ByteString(requireInput(key, "OCSP 요청자의 개인키를 지정하세요."_ko))};
}

std::vector<std::string> splitPolicies(std::string_view text) {
    // One separator holds for the whole text, and a semicolon anywhere wins: "a;b|c" gives "a" and
    // "b|c".
    const char separator = text.find(';') != std::string_view::npos ? ';' : '|';
    std::vector<std::string> policies;
    while (!text.empty()) {
        policies.emplace_back(text.substr(0, text.find(separator)));
        // Drops the piece and its separator. The last piece has no separator, so the count is
        // capped at what is left: for "a;b" first 2 characters go, then 1 and not 2. A separator
        // at the end adds no empty policy, but a doubled one does.
        text.remove_prefix(std::min(policies.back().size() + 1, text.size()));
    }
    return policies;
}

// What the step says about the certificate's status, which is only worth reporting once the
// responder has been validated. Other failures pass through.
template <class Step>
std::optional<ApiError> verdictOf(Step&& step) {
    // No value means that the step found nothing against the certificate.
    try {
        step();
        return std::nullopt;
    } catch (const ApiError& error) {
        if (!isRevocation(error) && error.code() != kErrOcspStatusUnknown) {
            throw;
        }
        return error;
    }
}

// Validates the responder as a subject of its own, with the type for OCSP servers. A failure
// throws and so takes the place of any finding that the caller holds. A responder met during this
// second run is not validated in turn, which keeps the check from recursing.
void validateResponder(CLTK_API_CTX& ctx, const kit::Certificate& responder) {
    const std::string rule(52, '-');
    writeTrace(ctx, {" ", rule, "OCSP 서버 인증서 검증"_ko, rule});
    Validation validation{.subject = responder.encoding(), .type = CLTK_CERT_OCSP_SERVER};
    runValidation(ctx, validation);
    writeTrace(ctx, {" ", "OCSP 서버 인증서 검증 성공!!"_ko, rule});
}

std::optional<ApiError> verify(CLTK_API_CTX& ctx, const char* operation, Validation& validation) {
    const std::string rule(51, '=');
    const Stopwatch stopwatch;
    writeTrace(ctx, {" ", rule, "인증서 검증"_ko, rule});
    try {
        auto verdict = verdictOf([&] { runValidation(ctx, validation); });
        // Has to come before the finding is returned, since the finding rests on what this
        // responder said.
        if (validation.responder) {
            validateResponder(ctx, *validation.responder);
        }
        // Written for a revoked certificate too: the line says that the run is complete, not that
        // the certificate passed.
        const auto done = platform::printfFormat("- 인증서 검증 완료 (소요시간 : %-2.4fs)"_ko,
                                                 stopwatch.seconds());
        writeTrace(ctx, {" ", done, rule});
        return verdict;
    } catch (const ApiError& error) {
        // Findings about the certificate's status do not come here, as they are returned. What
        // does come here is recorded with its cause and passed on.
        writeTrace(ctx, "- 실패 원인 : [%s] %s"_ko, operation, error.what());
        throw;
    }
}

std::string ownResponder(ByteView certificate) {
    return kitStep(kErrBadCertificate, [&] {
        const kit::Certificate decoded(certificate);
        // Tested separately so that a certificate without the extension is not reported as a bad
        // certificate.
        if (!decoded.extension(kit::oids::kAuthorityInfoAccess)) {
            throw ApiError(kErrNoSuchExtension, "OCSP 접속 정보가 없습니다."_ko);
        }
        return kit::accessLocation(decoded, kit::oids::kOcsp);
    });
}

void refuseServerSetting(bool given, const std::string& text) {
    if (given) {
        throw ApiError(kErrServerOnlySetting, text);
    }
}

const std::string kNoCertificate = "검증할 인증서를 지정해 주세요."_ko;

void requireValidationSetUp(const CLTK_API_CTX& ctx) {
    ensure(!ctx.pszConfFilePath.empty(), kErrNoConfigFile);
    ensure(ctx.pTrustedCerts.has_value(), kErrNoTrustedRoot);
}

}  // namespace

namespace keystead::cltk {

ValidationVerdict::~ValidationVerdict() = default;

void addTrustedRoot(CLTK_API_CTX& ctx, ByteView root) {
    requireInput(root, standardText(kErrNoTrustedRoot));
    writeTrace(ctx, "- 신뢰하는 최상위 인증기관 인증서 지정하기"_ko);
    if (!ctx.pTrustedCerts) {
        ctx.pTrustedCerts.emplace();
    }
    // An empty set is not decoded but stands for no roots yet. Otherwise the stored set is read,
    // extended and encoded again as a whole.
    auto roots = ctx.pTrustedCerts->empty() ? std::vector<ByteString>() : trustedRoots(ctx);
    // Besides tracing the name, this decodes the certificate, so one that cannot be read is
    // refused before it gets into the set.
    writeTrace(ctx, " +- DN : %s",
               kitStep(kErrBadCertificate, [&] { return kit::Certificate(root).subjectText(); }));
    roots.emplace_back(root);
    ctx.pTrustedCerts = kit::makeObjectSet(roots);
}

void setValidationScope(CLTK_API_CTX& ctx, int scope, int revocationMode,
                        std::string_view ocspUrl) {
    ctx.nRevocationMode = revocationMode;
    refuseServerSetting((scope & (CLTK_SCOPE_CA_ONLY | CLTK_SCOPE_END_ONLY)) != 0,
                        "서버용 툴킷에서만 인증서 검증 범위를 지정할 수 있습니다."_ko);
    // A scope of 0 keeps the earlier one, while the revocation mode is overwritten on every call.
    if (scope != 0) {
        ctx.nVerifyScope = scope;
    }
    refuseServerSetting(!ocspUrl.empty(),
                        "서버용 툴킷에서만 OCSP URL을 직접 지정할 수 있습니다."_ko);
}

void verifyCertificate(CLTK_API_CTX& ctx, ByteView certificate, int type, std::string_view policies,
                       const OcspRequester* requester) {
    Validation validation;
    validation.subject = requireInput(certificate, kNoCertificate);
    requireValidationSetUp(ctx);
    if (requester) {
        validation.requester = *requester;
    }
    // A caller cannot validate as kCrlIssuerType; that value is treated as kAnyType.
    validation.type = type == kCrlIssuerType ? kAnyType : type;
    validation.policies = splitPolicies(policies);
    // The finding becomes an exception only here, after the responder has passed. The operation
    // name is fixed, so the trace shows it for C++ callers as well.
    if (auto verdict = verify(ctx, "CLTK_CERT_Verify", validation)) {
        throw ValidationVerdict(*verdict, validation.revokedByOcsp);
    }
}

}  // namespace keystead::cltk

int CLTK_CERT_AddTrustedCert(CLTK_API_CTX* ctx, const CLTK_BINSTR* pCert) {
    return apiCall(ctx, __func__, [&] { addTrustedRoot(*ctx, viewOf(pCert)); });
}

int CLTK_CERT_SetCaPubs(CLTK_API_CTX* ctx, const CLTK_BINSTR* pCaPubs) {
    return apiCall(ctx, __func__, [&] {
        requireOutput(pCaPubs, "pCaPubs");
        // Replaces what was stored before, unlike addTrustedRoot(), which extends its set. The
        // bytes are not decoded here, so a malformed set goes unnoticed by this call.
        ctx->pCaPubs = ByteString(viewOf(pCaPubs));
    });
}

int CLTK_CERT_SetVerifyEnv1(CLTK_API_CTX* ctx, int nScope, int nRevocationMode, char /*cFlag*/,
                            const char* pszOcspURL) {
    return apiCall(ctx, __func__, [&] {
        setValidationScope(*ctx, nScope, nRevocationMode, pszOcspURL ? pszOcspURL : "");
    });
}

int CLTK_CERT_SetVerifyEnv2(CLTK_API_CTX* ctx, const char* pszTime, const CLTK_BINSTR* pARL,
                            const CLTK_BINSTR* pCRL) {
    return apiCall(ctx, __func__, [&] {
        // Without a time, an earlier setting stays in force.
        if (isGiven(pszTime)) {
            ctx->nValidationTime = parseTimeText(pszTime);
        }
        refuseServerSetting(!viewOf(pARL).empty() || !viewOf(pCRL).empty(),
                            "서버용 툴킷에서만 ARL, CRL을 지정할 수 있습니다."_ko);
    });
}

int CLTK_CERT_Verify(CLTK_API_CTX* ctx, const CLTK_BINSTR* pCert, int nType,
                     const char* pszPolicies, char cSignedOcsp, const CLTK_BINSTR* pReqCert,
                     const CLTK_BINSTR* pReqPriKey) {
    const char* const operation = __func__;
    std::optional<ValidationVerdict> verdict;
    const int result = apiCall(ctx, operation, [&] {
        // verifyCertificate() repeats these two checks. Making them here as well puts a missing
        // certificate or set-up ahead of complaints about the requester.
        const ByteView certificate = requireInput(pCert, kNoCertificate);
        requireValidationSetUp(*ctx);
        const auto requester = requesterOf(cSignedOcsp, pReqCert, pReqPriKey);
        try {
            verifyCertificate(*ctx, certificate, nType, pszPolicies ? pszPolicies : "",
                              requester ? &*requester : nullptr);
        } catch (const ValidationVerdict& finding) {
            // Caught within the call, so apiCall() sees a normal return; the finding is recorded
            // further down. Other errors leave the lambda and are handled by apiCall().
            verdict = finding;
        }
    });
    if (!verdict) {
        return result;
    }
    // The context can be dereferenced, because a finding exists only if the lambda ran with it.
    // The operation name is left out when the finding carries the responder's text.
    setApiError(*ctx, verdict->responderText() ? nullptr : operation, *verdict);
    return verdict->code();
}

int CLTK_OCSP_CheckCertStatus(CLTK_API_CTX* ctx, const char* pszURL, const CLTK_BINSTR* pCert,
                              char cSigned, const CLTK_BINSTR* pReqCert,
                              const CLTK_BINSTR* pReqPriKey) {
    return apiCall(ctx, __func__, [&] {
        const ByteView certificate =
            requireInput(pCert, "상태를 확인할 인증서를 지정해 주세요."_ko);
        const auto requester = requesterOf(cSigned, pReqCert, pReqPriKey);
        // A URL from the caller takes precedence over the one in the certificate, which is then
        // not looked up.
        const std::string url = isGiven(pszURL) ? pszURL : ownResponder(certificate);
        std::optional<kit::Certificate> responder;
        const auto verdict = verdictOf(
            [&] { checkOcspStatus(*ctx, url, certificate, nullptr, requester, responder); });
        const bool hasRoots = ctx->pTrustedCerts && !ctx->pTrustedCerts->empty();
        // Validating the responder needs roots and a configuration file. This call goes without it
        // when the context lacks either, whereas verifyCertificate() fails.
        if (responder && hasRoots && !ctx->pszConfFilePath.empty()) {
            validateResponder(*ctx, *responder);
        }
        // Comes last, so a responder that fails validation is reported instead of the status it
        // gave.
        if (verdict) {
            throw ApiError(*verdict);
        }
    });
}
