// The content of a message. It may be very large, so it never changes, copies share its bytes, and
// each of its digests is computed once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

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
    // `size` bytes of a file from `offset`, which are read in chunks for each digest and never
    // held: `bytes` is empty for them. The file must not change while the content is in use; a
    // file that ends early is 4005.
    static Content inFile(std::string path, uint64_t offset, uint64_t size);
    // The same for the contents of the primitive OCTET STRINGs that fill those bytes, the segments
    // of a constructed one; a segment of another form, or one past the bytes, is 4005.
    static Content inFileSegments(std::string path, uint64_t offset, uint64_t size);
    // Bytes that stand in for a message's content, as a file's do.
    static Content standingIn(ByteArray bytes);

    platform::ByteView bytes() const;
    uint64_t size() const;
    bool inFile() const;
    // A file's content or one standing in: given no bytes, a verification means it.
    bool standsIn() const;
    bool empty() const { return size() == 0; }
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
