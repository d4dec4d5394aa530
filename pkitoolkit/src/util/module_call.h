// Owners and views for the records that the cryptographic module takes and fills.
#pragma once

#include <cstdint>
#include <type_traits>

#include "cryptomodule/zevra_crypt.h"
#include "pkitoolkit/src/log/logger.h"
#include "platform/bytes.h"
#include "platform/secret.h"

namespace pkitoolkit {

// A zero-filled record that is wiped when it goes. Copies are independent.
template <class Record>
class Wiped {
public:
    static_assert(std::is_trivially_copyable_v<Record>);

    Wiped() = default;
    Wiped(const Wiped&) = default;
    Wiped& operator=(const Wiped&) = default;
    ~Wiped() { platform::wipe(&record_, sizeof record_); }

    Record* get() { return &record_; }
    const Record* get() const { return &record_; }
    Record& operator*() { return record_; }
    const Record& operator*() const { return record_; }
    Record* operator->() { return &record_; }
    const Record* operator->() const { return &record_; }

private:
    Record record_{};
};

// Bytes for the module to read. Empty input gets a pointer too, since the module refuses null.
class ModuleInput {
public:
    explicit ModuleInput(platform::ByteView bytes)
        : record_{static_cast<uint32_t>(bytes.size()),
                  bytes.empty() ? &nothing_ : const_cast<uint8_t*>(bytes.data())} {}
    ModuleInput(const ModuleInput&) = delete;
    ModuleInput& operator=(const ModuleInput&) = delete;

    operator _KOctetString*() { return &record_; }

private:
    uint8_t nothing_ = 0;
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

}  // namespace pkitoolkit

// Calls an export of the module, after the trace record that names it.
#define CALL_MODULE(log, function, ...) \
    ((log).trace("Call CRYPT method : " #function), function(__VA_ARGS__))
