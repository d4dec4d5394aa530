// Asking an OCSP responder about one certificate. Failures are ApiErrors.
#pragma once

#include <optional>
#include <string_view>

#include "keystead/cltk/context.h"

namespace keystead::cltk {

struct OcspRequester {
    ByteString certificate;
    ByteString key;
};

// Returns for a good certificate and fails for any other. An answer counts for nothing until the
// caller has validated `responder`, which stays unset when `issuer` (or null) signed the answer.
void checkOcspStatus(const CLTK_API_CTX& ctx, std::string_view url, ByteView certificate,
                     const kit::Certificate* issuer, const std::optional<OcspRequester>& requester,
                     std::optional<kit::Certificate>& responder);

// The requester that the configuration file names for the certificate's issuer.
OcspRequester loadOcspRequester(const CLTK_API_CTX& ctx, ByteView certificate,
                                std::string_view password);

}  // namespace keystead::cltk
