// What lies around the content of a message. A record holds an empty OCTET STRING in the content's
// place, so that the encoder and the decoder never make copies of the content as they go: the
// codec writes the DER around it, and a content of any size is written between.
#pragma once

#include <optional>

#include "pkitoolkit/src/asn1/modules/cms.h"
#include "pkitoolkit/src/pkcs/cms/content.h"
#include "pkitoolkit/src/util/der.h"

namespace pkitoolkit::cms {

// The DER of a record around `contentSize` bytes inside a ContentInfo of `contentInfoType`, or as
// it is without a type.
Surrounding inContentInfo(const Logger& log, Surrounding record, uint64_t contentSize,
                          const OssEncOID* contentInfoType);
// The head, the content and the tail as one array that wipes itself.
ByteArray joined(const Surrounding& parts, platform::ByteView content);

// The DER before and after a content of `contentSize` bytes that is written as it is read, in the
// empty field of `record` at `hole`, which is null where the record carries no content. With a
// `contentInfoType`, inside a ContentInfo of that type.
template <class Pdu>
Surrounding messageAround(const Logger& log, const typename Pdu::Value& record,
                          const OssString* hole, uint64_t contentSize,
                          const OssEncOID* contentInfoType, Coding coding = Coding::Standard) {
    return inContentInfo(log, encodeDerAround<Pdu>(log, record, hole, contentSize, coding),
                         contentSize, contentInfoType);
}

// The DER of a record with its content, if it carries one, in the empty field at `hole`.
template <class Pdu>
ByteArray completeMessage(const Logger& log, const typename Pdu::Value& record,
                          const OssString* hole, const std::optional<Content>& content,
                          const OssEncOID* contentInfoType, Coding coding = Coding::Standard) {
    const platform::ByteView bytes = content ? content->bytes() : platform::ByteView();
    return joined(messageAround<Pdu>(log, record, content ? hole : nullptr, bytes.size(),
                                     contentInfoType, coding),
                  bytes);
}

// The content of a ContentInfo of `type`, or `message` itself if that is no ContentInfo. Another
// type is a plain `PKIException` 4001.
platform::ByteView withoutContentInfo(const Logger& log, platform::ByteView message,
                                      const OssEncOID& type, Site site = Site::current());

QMPKI::EncapsulatedContentInfo encapsulation(const OssEncOID& type, bool withContent);
// Takes the bytes out of an optional field of a decoded record.
std::optional<Content> takeContent(OssString* field);

}  // namespace pkitoolkit::cms
