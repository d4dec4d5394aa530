// Owners and views for the records that the cryptographic module takes and fills.
#pragma once

#include <cstdint>

#include "cryptomodule/zevra_crypt.h"
#include "pkitoolkit/src/log/logger.h"
#include "pkitoolkit/src/util/exceptions.h"
#include "pkitoolkit/src/util/wiped.h"
#include "platform/bytes.h"
#include "platform/secret.h"

namespace pkitoolkit {

// Bytes for the module to read. Empty input has a null pointer, which most exports refuse.
class ModuleInput {
public:
    explicit ModuleInput(platform::ByteView bytes)
        : record_{static_cast<uint32_t>(bytes.size()),
                  bytes.empty() ? nullptr : const_cast<uint8_t*>(bytes.data())} {}
    ModuleInput(const ModuleInput&) = delete;
    ModuleInput& operator=(const ModuleInput&) = delete;

    operator _KOctetString*() { return &record_; }

private:
    _KOctetString record_;
};

// An output that the module allocates. It is wiped and released when this object goes.
class ModuleOutput {
public:
    ModuleOutput() = default;
    ModuleOutput(const ModuleOutput&) = delete;
    ModuleOutput& operator=(const ModuleOutput&) = delete;
    ~ModuleOutput() {
        if (record_.data != nullptr) {
            platform::wipe(record_.data, record_.length);
            cryptFree(record_.data);
        }
    }

    operator _KOctetString*() { return &record_; }
    platform::ByteView bytes() const { return {record_.data, record_.length}; }

private:
    _KOctetString record_{};
};

// For a call whose failure has no text of its own: `Exception` with the module's.
template <class Exception>
void requireModuleSuccess(const Logger& log, CodeAt code, ReturnCode status) {
    if (status != CRYPT_OK) {
        log.fail<Exception>(code, "%s", ReturnMessage(status));
    }
}

}  // namespace pkitoolkit

// Calls an export of the module, after the trace record that names it.
#define CALL_MODULE(log, function, ...) \
    ((log).trace("Call CRYPT method : " #function), function(__VA_ARGS__))
