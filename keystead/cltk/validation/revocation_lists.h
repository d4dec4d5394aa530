// Looking a certificate up in its CRL or ARL.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "keystead/cltk/context.h"

namespace keystead::cltk {

enum class ListKind { Crl, Arl };

// Fetches the list afresh and leaves a copy in the home folder. Throws ApiError, also for a
// certificate that is listed. `listIssuers` are the validated certificates that may have signed the
// list (one, or several of one name): the first whose key verifies it is taken, else the first.
void checkRevocationList(const CLTK_API_CTX& ctx, ListKind kind,
                         const std::vector<std::string>& points,
                         std::span<const kit::Certificate> listIssuers,
                         const kit::Certificate& certificate);

}  // namespace keystead::cltk
