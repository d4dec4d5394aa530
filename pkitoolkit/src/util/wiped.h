// A zero-filled plain record that is wiped when it goes. Copies are independent.
#pragma once

#include <type_traits>

#include "pkitoolkit/src/export.h"
#include "platform/secret.h"

namespace pkitoolkit {

template <class Record>
class PKI_API Wiped {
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

}  // namespace pkitoolkit
