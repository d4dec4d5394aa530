#include "keystead/cltk/cert_path.h"

#include "keystead/cltk/api_call.h"

namespace keystead::cltk {

ByteString acquireCertPath(CLTK_API_CTX& ctx, ByteView /*certificate*/) {
    if (!ctx.pCaPubs) {
        throw ApiError(kErrIssuerPathNotFound);
    }
    return *ctx.pCaPubs;
}

}  // namespace keystead::cltk
