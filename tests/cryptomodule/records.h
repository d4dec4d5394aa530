#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

#include "cryptomodule/zevra_crypt.h"
#include "platform/bytes.h"

// The module's records over ordinary byte strings.
namespace test {

using platform::Bytes;
using platform::ByteView;

/// A record that owns its bytes. Its data pointer is set even when it is empty.
class Input {
public:
    Input(ByteView bytes) : storage_(std::max<size_t>(bytes.size(), 1)) {
        std::ranges::copy(bytes, storage_.data());
        record_ = {static_cast<uint32_t>(bytes.size()), storage_.data()};
    }
    Input(const Bytes& bytes) : Input(ByteView(bytes)) {}
    Input(const char* text) : Input(platform::asBytes(text)) {}
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    operator _KOctetString*() { return &record_; }
    operator const _KOctetString*() const { return &record_; }
    _KOctetString* operator->() { return &record_; }
    Bytes bytes() const { return {record_.data, record_.data + record_.length}; }

private:
    Bytes storage_;
    _KOctetString record_{};
};

/// An output with a buffer of exactly `capacity` bytes, or without one for the module to allocate.
class Output {
public:
    static constexpr uint8_t kUnwritten = 0xEE;

    Output() = default;
    explicit Output(size_t capacity) : record_{0, static_cast<uint8_t*>(cryptMalloc(capacity))} {
        std::fill_n(record_.data, capacity, kUnwritten);
    }
    ~Output() { cryptFree(record_.data); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    operator _KOctetString*() { return &record_; }
    _KOctetString* operator->() { return &record_; }
    Bytes bytes() const { return first(record_.length); }
    Bytes first(size_t count) const { return {record_.data, record_.data + count}; }

private:
    _KOctetString record_{};
};

/// Bytes without a pattern, the same in every run.
inline Bytes noise(size_t size, uint64_t seed = 0) {
    Bytes bytes(size);
    uint64_t state = seed * 1'000'003 + size;
    for (uint8_t& byte : bytes) {
        state = state * 6364136223846793005 + 1442695040888963407;
        byte = static_cast<uint8_t>(state >> 56);
    }
    return bytes;
}

/// Starts with the self-tests passed and the approved mode on.
class ApprovedTest : public testing::Test {
protected:
    ApprovedTest() {
        TALVE_Finalize();
        TALVE_Initialize();
    }
};

/// Starts in the mode in which the toolkit runs the module.
class NonApprovedTest : public ApprovedTest {
protected:
    NonApprovedTest() { SetModuleOperateMode_NonAPPROVED(); }
};

}  // namespace test
