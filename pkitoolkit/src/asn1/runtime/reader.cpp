#include "pkitoolkit/src/asn1/runtime/reader.h"

#include "pkitoolkit/src/asn1/runtime/codec.h"

namespace asn1 {
namespace {

using platform::ByteView;

constexpr uint8_t kLongTag = 0x1F;
constexpr uint8_t kLongForm = 0x80;
constexpr size_t kEndMarkerSize = 2;

struct Header {
    size_t size = 0;
    size_t length = 0;
    bool indefinite = false;
};

[[noreturn]] void failTruncated() {
    throw Failure{kTruncated, "The input ends inside a value"};
}

uint8_t byteAt(ByteView input, size_t index) {
    if (index >= input.size()) {
        failTruncated();
    }
    return input[index];
}

Header readHeader(ByteView input) {
    Header header;
    const uint8_t identifier = byteAt(input, header.size++);
    if ((identifier & ~kConstructed) == 0) {
        throw Failure{kUnexpectedTag, "End-of-contents marker out of place"};
    }
    for (bool more = (identifier & kLongTag) == kLongTag; more;) {
        more = byteAt(input, header.size++) >= 0x80;
    }

    const uint8_t first = byteAt(input, header.size++);
    header.indefinite = first == kLongForm;
    if (header.indefinite && (identifier & kConstructed) == 0) {
        throw Failure{kBadLength, "Indefinite length on a primitive value"};
    }
    if (first < kLongForm) {
        header.length = first;
    }
    for (int count = first - kLongForm; count > 0; --count) {
        header.length = header.length << 8 | byteAt(input, header.size++);
        if (header.length > input.size()) {  // In the loop, so that it cannot overflow.
            failTruncated();
        }
    }
    if (header.length > input.size() - header.size) {
        failTruncated();
    }
    return header;
}

/// Finds the end-of-contents marker that closes the contents at the start of the input.
size_t indefiniteLength(ByteView input) {
    size_t offset = 0;
    for (int open = 1; open > 0;) {
        if (byteAt(input, offset) == 0 && byteAt(input, offset + 1) == 0) {
            offset += kEndMarkerSize;
            --open;
            continue;
        }
        const Header header = readHeader(input.subspan(offset));
        offset += header.size + header.length;
        if (header.indefinite && ++open > kMaxNesting) {
            throw Failure{kNestedTooDeeply, "Values are nested too deeply"};
        }
    }
    return offset - kEndMarkerSize;
}

}  // namespace

Element Reader::read() {
    const Header header = readHeader(rest_);
    if (header.indefinite && !allowIndefinite_) {
        throw Failure{kBadLength, "Indefinite length in DER"};
    }
    const size_t length =
        header.indefinite ? indefiniteLength(rest_.subspan(header.size)) : header.length;
    const Element element{
        .tag = nextTag(),
        .constructed = (rest_[0] & kConstructed) != 0,
        .contents = rest_.subspan(header.size, length),
        .whole = rest_.first(header.size + length + (header.indefinite ? kEndMarkerSize : 0)),
    };
    rest_ = rest_.subspan(element.whole.size());
    return element;
}

size_t sizeOfFirstElement(ByteView input) {
    try {
        return Reader(input, true).read().whole.size();
    } catch (const Failure&) {
        return 0;
    }
}

}  // namespace asn1
