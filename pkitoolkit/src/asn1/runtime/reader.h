// Cuts untrusted bytes into tag-length-value elements (X.690, 8.1) without copying or allocating.
// Every length is checked against the input; a malformed element throws Failure.
#pragma once

#include <cstddef>

#include "pkitoolkit/src/asn1/runtime/descriptor.h"
#include "platform/bytes.h"

namespace asn1 {

/// A time stamp inside a countersignature inside a signed message needs about half of this.
inline constexpr int kMaxNesting = 64;

struct Element {
    Tag tag = 0;
    bool constructed = false;
    platform::ByteView contents;
    platform::ByteView whole;
};

class Reader {
public:
    Reader(platform::ByteView input, bool allowIndefinite)
        : rest_(input), allowIndefinite_(allowIndefinite) {}

    bool atEnd() const { return rest_.empty(); }

    /// Of the next element; there must be one.
    Tag nextTag() const { return static_cast<Tag>(rest_[0] & ~kConstructed); }

    Element read();

private:
    platform::ByteView rest_;
    bool allowIndefinite_;
};

/// 0 if the input does not begin with a whole element.
size_t sizeOfFirstElement(platform::ByteView input);

}  // namespace asn1
