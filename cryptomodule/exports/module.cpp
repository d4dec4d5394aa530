#include "cryptomodule/api/module.h"

#include <bit>
#include <cstdlib>

#include "cryptomodule/core/bytes.h"
#include "cryptomodule/exports/guard.h"
#include "cryptomodule/self_test/power_up.h"

using namespace cryptomodule;

namespace {

// A constructor cannot refuse the load; after a failure the gate refuses every call instead.
// It may run before other files' constructors, so the module has no dynamically initialised
// globals.
[[gnu::constructor]] void testOnLoad() {
    runPowerUpSelfTests();
}

}  // namespace

const char* GetModuleVersion() {
    return "2.0.1";
}

ReturnCode SetModuleOperateMode_APPROVED() {
    moduleState.approvedMode = true;
    return CRYPT_OK;
}

ReturnCode SetModuleOperateMode_NonAPPROVED() {
    moduleState.approvedMode = false;
    return CRYPT_OK;
}

uint32_t GetModuleOperateMode() {
    return moduleState.approvedMode ? CRYPT_APPROVED : CRYPT_NON_APPROVED;
}

uint32_t GetPowerUpSelfTestStatus() {
    return moduleState.selfTestStatus;
}

uint32_t GetKeyBlindingMode() {
    return moduleState.keyBlinding ? 1 : 0;
}

ReturnCode SetKeyBlindingMode_ON() {
    moduleState.keyBlinding = true;
    return CRYPT_OK;
}

ReturnCode SetKeyBlindingMode_OFF() {
    moduleState.keyBlinding = false;
    return CRYPT_OK;
}

ReturnCode TALVE_Initialize() {
    return runPowerUpSelfTests() ? CRYPT_OK : CRYPT_ERR_SELFTEST;
}

ReturnCode TALVE_Finalize() {
    moduleState.selfTestStatus = SELFTEST_NONE;
    moduleState.failureCount = 0;
    moduleState.testsDone = true;
    return CRYPT_OK;
}

ReturnCode SimulatePowerUpSelfTestFailure() {
    return gated([] { moduleState.selfTestStatus = SELFTEST_ERROR; });
}

void* cryptMalloc(size_t size) {
    return std::malloc(size);
}

void* cryptRealloc(void* block, size_t size) {
    return std::realloc(block, size);
}

uint8_t cryptFree(void* block) {
    std::free(block);
    return CRYPT_OK;
}

ReturnCode zeroize(uint8_t* buffer, uint32_t length) {
    return gated([&] {
        require(buffer != nullptr || length == 0);
        wipe(buffer, length);
    });
}

uint32_t checkEndian() {
    return std::endian::native == std::endian::little ? 0 : 1;
}
