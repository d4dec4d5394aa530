// The content of a message file that comes in segments, read in place. Like formats.h, this header
// holds neither the PKI toolkit's names nor OpenSSL's.
#pragma once

#include <cstdint>
#include <functional>

namespace components::toolkit {

/// Hands the contents of each segment of a constructed OCTET STRING that fill `size` bytes of the
/// open file from `offset` to `take`, as their offset and size; a segment of another form, or
/// one past those bytes, fails as not read.
void forEachSegment(int descriptor, uint64_t offset, uint64_t size,
                    const std::function<void(uint64_t offset, uint64_t size)>& take);

}  // namespace components::toolkit
