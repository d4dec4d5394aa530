// What lies around the content of a message. A record holds an empty OCTET STRING in the content's
// place, so that the encoder and the decoder never make copies of the content as they go.
#pragma once

#include <optional>
#include <vector>

#include "pkitoolkit/src/asn1/modules/cms.h"
#include "pkitoolkit/src/pkcs/cms/content.h"

namespace pkitoolkit::cms {

// The way to an element: its position among the top-level elements, then inside that one, and so
// on.
using Place = std::vector<size_t>;

// The DER `elements` with `contents` in the empty element at `place`.
ByteArray withContentsAt(platform::ByteView elements, const Place& place,
                         platform::ByteView contents);

// The DER of a record with its content, if it carries one, at `place` among the record's fields.
// With a `contentInfoType`, inside a ContentInfo of that type.
ByteArray completeMessage(const Logger& log, const ByteArray& record, Place place,
                          const std::optional<Content>& content, const OssEncOID* contentInfoType);

// The DER before and after a content of `contentSize` bytes in the message that completeMessage
// makes, for a content that is written as it is read.
struct Surrounding {
    ByteArray head;
    ByteArray tail;
};
Surrounding messageAround(const Logger& log, const ByteArray& record, Place place,
                          uint64_t contentSize, const OssEncOID* contentInfoType);

// The content of a ContentInfo of `type`, or `message` itself if that is no ContentInfo. Another
// type is a plain `PKIException` 4001.
platform::ByteView withoutContentInfo(const Logger& log, platform::ByteView message,
                                      const OssEncOID& type, Site site = Site::current());

// Where SignedData and DigestedData have their eContent.
Place encapsulatedContentPlace();
QMPKI::EncapsulatedContentInfo encapsulation(const OssEncOID& type, bool withContent);
// Takes the bytes out of an optional field of a decoded record.
std::optional<Content> takeContent(OssString* field);

}  // namespace pkitoolkit::cms
