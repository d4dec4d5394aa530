// The core's one exception. It carries the code that the C interface returns.
#pragma once

#include <exception>

#include "cryptomodule/api/codes.h"

namespace cryptomodule {

class Error : public std::exception {
public:
    explicit Error(ReturnCode code) : code_(code) {}

    ReturnCode code() const noexcept { return code_; }
    const char* what() const noexcept override { return "cryptographic operation failed"; }

private:
    ReturnCode code_;
};

inline void require(bool condition, ReturnCode code = CRYPT_ERR_INVALID_PARAMETER) {
    if (!condition) {
        throw Error(code);
    }
}

}  // namespace cryptomodule
