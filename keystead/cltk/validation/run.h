// One validation of one certificate: path, trust, path rules, revocation. Failures are ApiErrors.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "keystead/cltk/api_call.h"
#include "keystead/cltk/validation/ocsp_client.h"

namespace keystead::cltk {

inline constexpr int kAnyType = -1;

struct Validation {
    ByteView subject;  // A certificate, or for kCrlIssuerType a DN text.
    int type = kAnyType;
    std::vector<std::string> policies;
    std::optional<OcspRequester> requester;
    // The validation that needs this one's CRL issuer.
    const Validation* outer = nullptr;
    // For kCrlIssuerType: which certificate of that name in the CA list, counted from its end, and
    // the root of the path whose list it signs, where its own path must end (RFC 5280, 6.3.3 (f)).
    size_t candidate = 0;
    ByteView anchor;

    // Results, set on failure too. Whoever asked must validate the responder. It is unset when
    // the issuer signed the answer, or when another CA's responder did and its answer was dropped.
    std::optional<kit::Certificate> responder;
    bool revokedByOcsp = false;
};

// Returns the validated certificate. A cached path that proves stale is fetched again, once.
kit::Certificate runValidation(CLTK_API_CTX& ctx, Validation& validation);

std::vector<ByteString> trustedRoots(const CLTK_API_CTX& ctx);

inline bool isRevocation(const ApiError& error) {
    return error.code() == kErrCertificateOnHold || error.code() == kErrCertificateRevoked;
}

}  // namespace keystead::cltk
