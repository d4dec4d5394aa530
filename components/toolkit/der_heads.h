// The heads of DER message files, read without holding the rest, and the heads written around
// contents: what the formats' file readers share. For those sources alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include "components/shared/failure.h"
#include "components/toolkit/status.h"
#include "platform/bytes.h"

namespace components::toolkit {

using platform::Bytes;
using platform::ByteView;

/// The DER head of one element in a file's first bytes.
struct Header {
    uint8_t tag = 0;
    uint64_t start = 0;    // Of the header.
    uint64_t content = 0;  // Of the contents.
    uint64_t end = 0;
};

/// Reads the head of a file's DER, up to the content of a SignedData, without holding the rest.
class HeadReader {
public:
    HeadReader(ByteView bytes, uint64_t fileSize) : bytes_(bytes), fileSize_(fileSize) {}

    std::optional<Header> next(uint8_t tag) {
        Header header{tag, at_, 0, 0};
        if (at_ + 2 > bytes_.size() || bytes_[at_] != tag) {
            return std::nullopt;
        }
        uint64_t length = bytes_[at_ + 1];
        uint64_t position = at_ + 2;
        if (length & 0x80) {
            const size_t count = length & 0x7F;
            if (count == 0 || count > 8 || position + count > bytes_.size()) {
                return std::nullopt;
            }
            length = 0;
            for (size_t index = 0; index < count; ++index) {
                length = length << 8 | bytes_[position++];
            }
        }
        header.content = position;
        header.end = position + length;
        if (length > fileSize_ || header.end > fileSize_) {
            return std::nullopt;
        }
        at_ = position;
        return header;
    }
    /// Passes over the next element, whatever its tag, when it lies wholly in the bytes read.
    std::optional<ByteView> any() {
        return at_ < bytes_.size() ? whole(bytes_[at_]) : std::nullopt;
    }
    /// Passes over a constructed element of indefinite length whose elements are each of definite
    /// length and lie wholly in the bytes read, and gives its tag and the bytes of its elements.
    std::optional<std::pair<uint8_t, ByteView>> indefiniteOfDefinites() {
        const uint64_t start = at_;
        if (at_ + 2 > bytes_.size() || (bytes_[at_] & 0x20) == 0 || bytes_[at_ + 1] != 0x80) {
            return std::nullopt;
        }
        const uint8_t tag = bytes_[at_];
        at_ += 2;
        while (!at(0x00)) {
            if (!any()) {
                at_ = start;
                return std::nullopt;
            }
        }
        const ByteView elements = bytes_.subspan(start + 2, at_ - start - 2);
        if (!endOfContents()) {
            at_ = start;
            return std::nullopt;
        }
        return std::pair(tag, elements);
    }
    uint64_t fileSize() const { return fileSize_; }
    uint64_t position() const { return at_; }
    bool atEnd() const { return at_ == bytes_.size(); }
    /// Passes over the header of a constructed element of indefinite length with the tag.
    bool openIndefinite(uint8_t tag) { return passPair(tag, 0x80); }
    /// Passes over an end-of-contents (X.690, 8.1.5).
    bool endOfContents() { return passPair(0x00, 0x00); }
    /// Whether the next element has the tag.
    bool at(uint8_t tag) const { return at_ < bytes_.size() && bytes_[at_] == tag; }
    /// Passes over an element that lies wholly in the bytes read.
    std::optional<ByteView> whole(uint8_t tag) {
        const uint64_t start = at_;
        const auto header = next(tag);
        if (!header || header->end > bytes_.size()) {
            return std::nullopt;
        }
        at_ = header->end;
        return bytes_.subspan(start, header->end - start);
    }

private:
    bool passPair(uint8_t first, uint8_t second) {
        if (at_ + 2 > bytes_.size() || bytes_[at_] != first || bytes_[at_ + 1] != second) {
            return false;
        }
        at_ += 2;
        return true;
    }

    ByteView bytes_;
    uint64_t fileSize_;
    uint64_t at_ = 0;
};

void appendHeader(Bytes& to, uint8_t tag, uint64_t size);
void appendElement(Bytes& to, uint8_t tag, ByteView contents);
void append(Bytes& to, ByteView bytes);

constexpr size_t kLargestHead = size_t{1} << 16;
/// The SignedData, name and time before a sig document's content.
constexpr size_t kLargestSigHead = size_t{1} << 20;
/// Certificates, revocation lists and signers after the content.
constexpr size_t kLargestTail = size_t{16} << 20;

// The OID elements of the SignedData and EnvelopedData types (RFC 5652).
constexpr uint8_t kSignedDataType[] = {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86,
                                       0xF7, 0x0D, 0x01, 0x07, 0x02};
constexpr uint8_t kEnvelopedDataType[] = {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86,
                                          0xF7, 0x0D, 0x01, 0x07, 0x03};

/// A file whose first bytes are read at once, and the rest from a place in them when asked. A file
/// that cannot be opened or read fails as not read.
class FileHead {
public:
    FileHead(const std::string& path, size_t largest)
        : file_(path, std::ios::binary | std::ios::ate) {
        if (!file_) {
            throw Failure(kFileNotRead);
        }
        size_ = static_cast<uint64_t>(file_.tellg());
        bytes_ = read(0, static_cast<size_t>(std::min<uint64_t>(size_, largest)));
    }

    uint64_t size() const { return size_; }
    /// The first bytes, at most the largest asked for.
    ByteView bytes() const { return bytes_; }
    /// The bytes from `offset` to the end.
    Bytes rest(uint64_t offset) { return read(offset, static_cast<size_t>(size_ - offset)); }

private:
    Bytes read(uint64_t offset, size_t size) {
        Bytes bytes(size);
        file_.clear();
        file_.seekg(static_cast<std::streamoff>(offset));
        if (!file_.read(reinterpret_cast<char*>(bytes.data()),
                        static_cast<std::streamsize>(size))) {
            throw Failure(kFileNotRead);
        }
        return bytes;
    }

    std::ifstream file_;
    uint64_t size_ = 0;
    Bytes bytes_;
};

/// Where the end-of-contents of the constructed OCTET STRING whose segments start at `first`
/// lies; nothing where anything else than a primitive OCTET STRING comes before it.
std::optional<uint64_t> segmentsEnd(const std::string& path, uint64_t first, uint64_t fileSize);

/// The start of a ContentInfo that fills the file: its type's whole OID element, and the version
/// of the message in it, after which the reader stands.
struct MessageStart {
    ByteView type;
    ByteView version;
};

std::optional<MessageStart> messageStart(HeadReader& reader, ByteView type);

/// A ContentInfo of the type, given as its whole OID element, around a message's fields.
Bytes contentInfo(ByteView type, ByteView fields);

/// The fields after the segmented content of an indefinite-length message: the certificates,
/// revocation lists and signers of a SignedData, the unprotected attributes of an EnvelopedData,
/// in definite lengths. A field may itself be of indefinite length around elements of definite
/// length, as some streaming writers write the certificates and lists; it is given in its
/// definite form, which no signature covers. Before the fields the ends of contents of the
/// elements around the segments (`around` of them), after them those of the message, its [0] and
/// the ContentInfo, which must end the bytes.
std::optional<Bytes> fieldsAfterSegments(ByteView tail, int around);

/// A DER SignedData file that carries its content as one definite-length OCTET STRING: the message
/// with an empty eContent, and where the content lies. Or, with `segmented`, a BER one that carries
/// it as the segments of an indefinite-length OCTET STRING, which fill those bytes.
struct SignedFileParts {
    Bytes message;
    uint64_t contentOffset = 0;
    uint64_t contentSize = 0;
    bool segmented = false;
};

/// A SignedData file of indefinite lengths, as streaming writers make it (`openssl cms -sign
/// -stream`): its content the segments of a constructed OCTET STRING, each of definite length.
std::optional<SignedFileParts> segmentedFileParts(const std::string& path);
std::optional<SignedFileParts> signedFileParts(const std::string& path);

}  // namespace components::toolkit
