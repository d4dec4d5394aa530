// The one exception of the front: an export's return code that is not success.
#pragma once

#include <exception>

#include "cryptomodule/api/codes.h"

namespace zevra_crypt {

class Failure : public std::exception {
public:
    explicit Failure(ReturnCode code) noexcept : code_(code) {}

    ReturnCode code() const noexcept { return code_; }
    /// The module's own text for the code.
    const char* what() const noexcept override;

private:
    ReturnCode code_;
};

/// Throws Failure unless `code` is CRYPT_OK.
void check(ReturnCode code);

}  // namespace zevra_crypt
