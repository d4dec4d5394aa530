// The boundary between the C interface and the core. Every export runs its work inside one of the
// three guards, which turn exceptions into codes. The work returns nothing (success) or a code.
#pragma once

#include <type_traits>

#include "cryptomodule/core/error.h"
#include "cryptomodule/exports/state.h"

namespace cryptomodule {

// The code of the exception being handled. A failed pairwise or random-number test also puts the
// self-test status into error.
ReturnCode codeOfCurrentException() noexcept;

inline void refuseInApprovedMode() {
    require(!moduleState.approvedMode, CRYPT_ERR_OPERATE_MODE);
}

template <typename Work>
ReturnCode ungated(Work&& work) noexcept {
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<Work>>) {
            work();
            return CRYPT_OK;
        } else {
            return static_cast<ReturnCode>(work());
        }
    } catch (...) {
        return codeOfCurrentException();
    }
}

template <typename Work>
ReturnCode gated(Work&& work) noexcept {
    if (moduleState.gateRefuses()) {
        return CRYPT_ERR_SELFTEST;
    }
    return ungated(work);
}

// For the exports that the approved mode refuses.
template <typename Work>
ReturnCode gatedNonApproved(Work&& work) noexcept {
    return gated([&] {
        refuseInApprovedMode();
        return work();
    });
}

}  // namespace cryptomodule
