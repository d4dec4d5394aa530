// The kit's footing on OpenSSL: its private library context, owning handles, and the step from a
// failed call to a kit::Error.
#pragma once

#include <cstddef>
#include <string_view>

#include <openssl/types.h>

#include "keystead/kit/error.h"
#include "platform/c_handle.h"

namespace keystead::kit {

// Holds the default and the legacy provider (SEED, DES, RC2, RC4) and leaves the process's own
// OpenSSL set-up alone. Pass it to every OpenSSL call that takes a context.
OSSL_LIB_CTX* libraryContext();

template <class T, auto Free>
using Handle = platform::CHandle<T, Free>;

// Throws an Error made of `what` and OpenSSL's reason, and empties OpenSSL's error queue.
[[noreturn]] void throwOpenSslError(std::string_view what);

// For calls whose result is positive on success.
inline void check(int result, std::string_view what) {
    if (result <= 0) {
        throwOpenSslError(what);
    }
}

template <class T>
T* check(T* result, std::string_view what) {
    if (!result) {
        throwOpenSslError(what);
    }
    return result;
}

// A size as the int that OpenSSL takes; fails for sizes that leave no room for padding in it.
int intSize(size_t size);

}  // namespace keystead::kit
