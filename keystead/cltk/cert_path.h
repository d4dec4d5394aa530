// Finding the CA certificates above a certificate.
#pragma once

#include "keystead/cltk/context.h"

namespace keystead::cltk {

// The CA list, root first. Throws ApiError.
ByteString acquireCertPath(CLTK_API_CTX& ctx, ByteView certificate);

}  // namespace keystead::cltk
