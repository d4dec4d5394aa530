/*
 * Turns return codes other than CRYPT_OK into exceptions that carry the module's message.
 */
#include "cryptomodule/front/failure.h"

#include "cryptomodule/api/module.h"

namespace zevra_crypt {

const char* Failure::what() const noexcept {
    return ReturnMessage(code_);
}

void check(ReturnCode code) {
    if (code != CRYPT_OK) {
        throw Failure(code);
    }
}

}  // namespace zevra_crypt
