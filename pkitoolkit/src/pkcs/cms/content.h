// The content of a message. It may be very large, so it never changes, copies share its bytes, and
// each of its digests is computed once.
#pragma once

#include <memory>

#include "pkitoolkit/src/asn1/runtime/object_identifier.h"
#include "pkitoolkit/src/asn1/runtime/strings.h"
#include "pkitoolkit/src/util/byte_array.h"

namespace pkitoolkit::cms {

class Content {
public:
    Content() : Content(ByteArray()) {}
    explicit Content(ByteArray bytes);
    // Takes the bytes out of a decoded record, and leaves the field empty.
    static Content takenFrom(OssString& field);

    platform::ByteView bytes() const;
    bool empty() const { return bytes().empty(); }
    bool equals(platform::ByteView other) const;

    // Fails as `digestOf` does.
    const ByteArray& digest(const OssEncOID& algorithm) const;

private:
    struct Shared;

    std::shared_ptr<Shared> shared_;
};

// An identifier that is no digest's is 2005; no bytes at all are 2006.
ByteArray digestOf(const OssEncOID& algorithm, platform::ByteView bytes);

}  // namespace pkitoolkit::cms
