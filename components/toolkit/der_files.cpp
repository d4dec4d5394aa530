/*
 * Splits a SignedData file into a small message held in memory and the place of its content in the
 * file, so that large content need not be loaded. One path takes definite lengths, the other the
 * indefinite lengths of streamed files; both read the fields in order through a HeadReader, load
 * what follows the content, and rebuild a definite-length message with an empty eContent. A form
 * that neither path knows gives nothing, while a file that cannot be read throws. The segment walk
 * that finds the end of streamed content shares its header parser with the one that later hands
 * out each segment.
 */
#include "components/toolkit/der_files.h"

#include <fcntl.h>
#include <unistd.h>

#include "components/toolkit/der_heads.h"
#include "platform/files.h"

namespace components::toolkit {

// Sizes below 128 take one byte; larger ones take a count byte and then the fewest big-endian
// bytes, as DER demands. A size of 300 (0x012C) gives 0x82 0x01 0x2C.
void appendHeader(Bytes& to, uint8_t tag, uint64_t size) {
    to.push_back(tag);
    if (size < 0x80) {
        to.push_back(static_cast<uint8_t>(size));
    } else {
        int count = 0;
        for (uint64_t left = size; left > 0; left >>= 8) {
            ++count;
        }
        to.push_back(static_cast<uint8_t>(0x80 | count));
        for (int index = count - 1; index >= 0; --index) {
            to.push_back(static_cast<uint8_t>(size >> (8 * index)));
        }
    }
}

void appendElement(Bytes& to, uint8_t tag, ByteView contents) {
    appendHeader(to, tag, contents.size());
    to.insert(to.end(), contents.begin(), contents.end());
}

void append(Bytes& to, ByteView bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

namespace {

/// The contents of the primitive definite-length OCTET STRING at `at` of the file, as their offset
/// and size, when it ends by `limit`.
std::optional<std::pair<uint64_t, uint64_t>> segmentAt(int descriptor, uint64_t at,
                                                       uint64_t limit) {
    // Room for the longest header accepted: the tag, the first length byte and eight more.
    uint8_t header[10] = {};
    // A short read is normal near the end of the file, so the checks below rely on the bytes got,
    // not on the array's size.
    const ssize_t got = pread(descriptor, header, sizeof header, static_cast<off_t>(at));
    if (got < 2 || header[0] != 0x04) {
        return std::nullopt;
    }
    uint64_t length = header[1];
    uint64_t used = 2;
    if ((length & 0x80) != 0) {
        const auto count = static_cast<size_t>(length & 0x7F);
        // A count of 0 is the indefinite form, which has no length to skip by; more than 8 bytes
        // would not fit the 64-bit length.
        if (count == 0 || count > 8 || static_cast<size_t>(got) < 2 + count) {
            return std::nullopt;
        }
        length = 0;
        for (size_t index = 0; index < count; ++index) {
            length = length << 8 | header[2 + index];
        }
        used += count;
    }
    // The room left is found by subtraction, since adding a huge length to the offset could wrap
    // round. The first test keeps that subtraction from going below zero.
    if (at + used > limit || length > limit - at - used) {
        return std::nullopt;
    }
    return std::pair{at + used, length};
}

}  // namespace

void forEachSegment(int descriptor, uint64_t offset, uint64_t size,
                    const std::function<void(uint64_t offset, uint64_t size)>& take) {
    // Even an empty segment moves the offset on by its header of at least two bytes, so the loop
    // ends.
    for (uint64_t at = offset; at < offset + size;) {
        const auto segment = segmentAt(descriptor, at, offset + size);
        if (!segment) {
            throw Failure(kFileNotRead);
        }
        // Segments are handed over as they are found, so `take` may already have had some when a
        // later one throws.
        take(segment->first, segment->second);
        at = segment->first + segment->second;
    }
}

namespace {

/// Segments shorter than this, but for the last, make the file one to read whole: each costs a
/// read of its own, and streaming writers make segments of a few KiB (openssl 4,096 bytes, others
/// 1,000).
constexpr uint64_t kShortestSegment = 256;

}  // namespace

std::optional<uint64_t> segmentsEnd(const std::string& path, uint64_t first, uint64_t fileSize) {
    const platform::Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file) {
        throw Failure(kFileNotRead);
    }
    // A segment's length is judged only once another follows it, which is how the last may be
    // short: 4096, 4096, 100 passes, but 100, 4096 does not. The starting value lets the first
    // segment through.
    for (uint64_t at = first, previous = kShortestSegment; at + 2 <= fileSize;) {
        const auto segment = segmentAt(file.get(), at, fileSize);
        if (!segment) {
            // Starts as non-zero, so bytes that were not read cannot pass for an end-of-contents.
            uint8_t pair[2] = {1, 1};
            const bool ends = pread(file.get(), pair, 2, static_cast<off_t>(at)) == 2 &&
                              pair[0] == 0x00 && pair[1] == 0x00;
            return ends ? std::optional(at) : std::nullopt;
        }
        if (previous < kShortestSegment) {
            return std::nullopt;
        }
        previous = segment->second;
        at = segment->first + segment->second;
    }
    return std::nullopt;
}

std::optional<MessageStart> messageStart(HeadReader& reader, ByteView type) {
    const uint64_t fileSize = reader.fileSize();
    const auto info = reader.next(0x30);
    const auto found = reader.whole(0x06);
    const auto explicitZero = reader.next(0xA0);
    const auto message = reader.next(0x30);
    const auto version = reader.whole(0x02);
    // All three wrappers must end exactly with the file, so trailing bytes are refused. The views
    // returned point into the reader's bytes, which must outlive them.
    if (!info || !found || !explicitZero || !message || !version ||
        platform::asText(*found) != platform::asText(type) || info->end != fileSize ||
        explicitZero->end != fileSize || message->end != fileSize) {
        return std::nullopt;
    }
    return MessageStart{*found, *version};
}

// Built from the inside out, because each header states the size of what it encloses.
Bytes contentInfo(ByteView type, ByteView fields) {
    Bytes message;
    appendElement(message, 0x30, fields);
    Bytes info(type.begin(), type.end());
    appendElement(info, 0xA0, message);
    Bytes encoded;
    appendElement(encoded, 0x30, info);
    return encoded;
}

namespace {

/// The same message with an empty eContent, which the content's file stands in for.
Bytes messageWithoutContent(const MessageStart& start, ByteView digests, ByteView contentType,
                            ByteView afterContent) {
    // The empty string is 04 00, and its [0] wrapper A0 02 04 00. The other fields arrive as whole
    // elements and are copied unchanged.
    Bytes emptyContent;
    appendElement(emptyContent, 0x04, {});
    Bytes encapsulation(contentType.begin(), contentType.end());
    appendElement(encapsulation, 0xA0, emptyContent);
    Bytes body(start.version.begin(), start.version.end());
    append(body, digests);
    appendElement(body, 0x30, encapsulation);
    append(body, afterContent);
    return contentInfo(start.type, body);
}

}  // namespace

std::optional<Bytes> fieldsAfterSegments(ByteView tail, int around) {
    // The tail counts as the whole file here, so an element running past it fails in next()
    // without moving the reader.
    HeadReader reader(tail, tail.size());
    for (int end = 0; end < around; ++end) {
        if (!reader.endOfContents()) {
            return std::nullopt;
        }
    }
    Bytes fields;
    while (!reader.atEnd() && !reader.at(0x00)) {
        // An indefinite-length element fails in any() with the reader still at its tag, so the
        // second attempt starts from the same place.
        if (const auto field = reader.any()) {
            append(fields, *field);
        } else if (const auto set = reader.indefiniteOfDefinites()) {
            appendElement(fields, set->first, set->second);
        } else {
            return std::nullopt;
        }
    }
    for (int end = 0; end < 3; ++end) {
        if (!reader.endOfContents()) {
            return std::nullopt;
        }
    }
    return reader.atEnd() ? std::optional(std::move(fields)) : std::nullopt;
}

std::optional<SignedFileParts> segmentedFileParts(const std::string& path) {
    FileHead file(path, kLargestHead);
    HeadReader reader(file.bytes(), file.size());
    if (!reader.openIndefinite(0x30)) {
        return std::nullopt;
    }
    const auto type = reader.whole(0x06);
    if (!type || platform::asText(*type) != platform::asText(kSignedDataType) ||
        !reader.openIndefinite(0xA0) || !reader.openIndefinite(0x30)) {
        return std::nullopt;
    }
    const auto version = reader.whole(0x02);
    const auto digests = reader.whole(0x31);
    if (!version || !digests || !reader.openIndefinite(0x30)) {
        return std::nullopt;
    }
    const auto contentType = reader.whole(0x06);
    if (!contentType || !reader.openIndefinite(0xA0) || !reader.openIndefinite(0x24)) {
        return std::nullopt;
    }
    const uint64_t first = reader.position();
    const auto end = segmentsEnd(path, first, file.size());
    // Bounds the tail before rest() allocates memory for it.
    if (!end || file.size() - *end > kLargestTail) {
        return std::nullopt;
    }
    // The OCTET STRING, its [0] and the EncapsulatedContentInfo end.
    const auto fields = fieldsAfterSegments(file.rest(*end), 3);
    if (!fields) {
        return std::nullopt;
    }
    // The size covers the segments' own headers as well as their contents: two segments of 4096
    // bytes with 4-byte headers give 8200. forEachSegment() takes such a range.
    return SignedFileParts{
        messageWithoutContent({*type, *version}, *digests, *contentType, *fields), first,
        *end - first, true};
}

std::optional<SignedFileParts> signedFileParts(const std::string& path) {
    FileHead file(path, kLargestHead);
    HeadReader reader(file.bytes(), file.size());
    const auto start = messageStart(reader, kSignedDataType);
    if (!start) {
        return std::nullopt;
    }
    const auto digests = reader.whole(0x31);
    const auto encapsulated = reader.next(0x30);
    const auto contentType = reader.whole(0x06);
    const auto contentZero = reader.next(0xA0);
    // Only the header has to lie in the bytes read; next() checks the content's end against the
    // file's size, so the content may reach far beyond them.
    const auto content = reader.next(0x04);
    // The content must close both of its wrappers at once, so the bytes after it are exactly the
    // remaining fields of the message.
    if (!digests || !encapsulated || !contentType || !contentZero || !content ||
        content->end != contentZero->end || contentZero->end != encapsulated->end ||
        file.size() - content->end > kLargestTail) {
        return std::nullopt;
    }
    return SignedFileParts{
        messageWithoutContent(*start, *digests, *contentType, file.rest(content->end)),
        content->content, content->end - content->content};
}

}  // namespace components::toolkit
