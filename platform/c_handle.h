#pragma once

#include <memory>

namespace platform {

template <auto release>
struct Releaser {
    template <typename T>
    void operator()(T* handle) const {
        release(handle);
    }
};

/// Owns a C library's handle: `CHandle<X509, X509_free>`.
template <typename T, auto release>
using CHandle = std::unique_ptr<T, Releaser<release>>;

}  // namespace platform
