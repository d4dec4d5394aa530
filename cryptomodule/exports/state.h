// The module-wide state: one instance per process, all zero until the power-up tests run.
#pragma once

#include <atomic>
#include <cstdint>

#include "cryptomodule/api/codes.h"

namespace cryptomodule {

struct ModuleState {
    std::atomic<bool> approvedMode = false;
    std::atomic<uint32_t> selfTestStatus = SELFTEST_NONE;
    std::atomic<bool> testsDone = false;
    std::atomic<uint32_t> failureCount = 0;
    std::atomic<bool> keyBlinding = false;

    bool gateRefuses() const {
        return testsDone && approvedMode && selfTestStatus != SELFTEST_PASSED;
    }
};

inline constinit ModuleState moduleState;

}  // namespace cryptomodule
