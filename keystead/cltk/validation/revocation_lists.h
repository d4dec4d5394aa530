// Looking a certificate up in its CRL or ARL.
#pragma once

#include <string>
#include <vector>

#include "keystead/cltk/context.h"

namespace keystead::cltk {

enum class ListKind { Crl, Arl };

// Fetches the list afresh and leaves a copy in the home folder. Throws ApiError, also for a
// certificate that is listed.
void checkRevocationList(const CLTK_API_CTX& ctx, ListKind kind,
                         const std::vector<std::string>& points, const kit::Certificate& listIssuer,
                         const kit::Certificate& certificate);

}  // namespace keystead::cltk
