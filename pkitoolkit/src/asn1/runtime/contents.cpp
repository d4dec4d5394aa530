#include "pkitoolkit/src/asn1/runtime/contents.h"

#include <bit>

namespace asn1 {

platform::ByteView shortestInteger(platform::ByteView contents) {
    while (contents.size() > 1 && contents[0] == (contents[1] < 0x80 ? 0x00 : 0xFF)) {
        contents = contents.subspan(1);
    }
    return contents;
}

bool isObjectIdentifier(platform::ByteView contents) {
    constexpr unsigned kMaxArcBits = 128;
    unsigned bits = 0;
    for (const uint8_t byte : contents) {
        bits += bits == 0 ? static_cast<unsigned>(std::bit_width(byte & 0x7FU)) : 7;
        const bool moreFollows = byte >= 0x80;
        if (bits > kMaxArcBits || (moreFollows && bits == 0)) {
            return false;
        }
        if (!moreFollows) {
            bits = 0;
        }
    }
    return !contents.empty() && bits == 0;
}

}  // namespace asn1
