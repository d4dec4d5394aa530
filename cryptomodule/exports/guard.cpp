#include "cryptomodule/exports/guard.h"

#include <new>

namespace cryptomodule {

ReturnCode codeOfCurrentException() noexcept {
    try {
        throw;
    } catch (const Error& error) {
        if (error.code() == CRYPT_ERR_KEYPAIR_TEST || error.code() == CRYPT_ERR_RANDOM_TEST) {
            moduleState.selfTestStatus = SELFTEST_ERROR;
        }
        return error.code();
    } catch (const std::bad_alloc&) {
        return CRYPT_ERR_MALLOC;
    } catch (...) {
        return CRYPT_ERR_UNKNOWN;
    }
}

}  // namespace cryptomodule
