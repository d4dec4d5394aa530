// The base of the SEQUENCE and SET classes.
#pragma once

#include <cstdint>

#include "pkitoolkit/src/asn1/runtime/errors.h"

namespace asn1 {

struct Access;
struct Tables;

class PKI_API Sequence : public Allocated {
public:
    /// One bit for each OPTIONAL or DEFAULT component that is present, times excepted. The first
    /// owns the top bit of the one, two or four bytes that they need.
    uint32_t presence_mask() const { return mask_; }

    bool operator==(const Sequence&) const = default;

protected:
    Sequence() = default;
    explicit Sequence(uint32_t mask) : mask_(mask) {}

    bool has(uint32_t bit) const { return (mask_ & bit) != 0; }
    void mark(uint32_t bit) { mask_ |= bit; }
    void unmark(uint32_t bit) { mask_ &= ~bit; }

private:
    friend struct Access;

    uint32_t mask_ = 0;
};

}  // namespace asn1
