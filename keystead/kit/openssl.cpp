#include "keystead/kit/openssl.h"

#include <climits>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

namespace keystead::kit {
namespace {

OSSL_LIB_CTX* makeLibraryContext() {
    Handle<OSSL_LIB_CTX, OSSL_LIB_CTX_free> context(
        check(OSSL_LIB_CTX_new(), "cannot make a library context"));
    check(OSSL_PROVIDER_load(context.get(), "default"), "cannot load the default provider");
    check(OSSL_PROVIDER_load(context.get(), "legacy"), "cannot load the legacy provider");
    return context.release();
}

}  // namespace

OSSL_LIB_CTX* libraryContext() {
    // Never freed: static objects that hold keys may outlive any destructor of ours.
    static OSSL_LIB_CTX* const context = makeLibraryContext();
    return context;
}

void throwOpenSslError(std::string_view what) {
    std::string message(what);
    if (const char* reason = ERR_reason_error_string(ERR_peek_last_error())) {
        message += std::string(" (") + reason + ")";
    }
    ERR_clear_error();
    throw Error(message);
}

int intSize(size_t size) {
    require(size <= INT_MAX - EVP_MAX_BLOCK_LENGTH, "the data is too large");
    return static_cast<int>(size);
}

}  // namespace keystead::kit
