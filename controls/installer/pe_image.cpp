#include "controls/installer/pe_image.h"

namespace controls {
namespace {

// The DOS header.
constexpr size_t kDosHeaderSize = 64;
constexpr size_t kRelocationTableField = 24;
constexpr size_t kNewHeaderField = 60;
constexpr uint32_t kDosMagic = 0x5A4D;  // "MZ"

// The new header: a signature and the file header.
constexpr uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
constexpr size_t kOptionalHeaderSizeField = 20;
constexpr size_t kNewHeaderSize = 24;

// The optional header.
constexpr uint32_t kPe32PlusMagic = 0x20B;
constexpr size_t kChecksumField = 64;
constexpr size_t kChecksumSize = 4;
constexpr size_t kPe32CertificateEntry = 128;
constexpr size_t kPe32PlusCertificateEntry = 144;
constexpr size_t kDirectoryEntrySize = 8;

/// Length, revision and type.
constexpr size_t kCertificateHeaderSize = 8;

}  // namespace

std::optional<CPEImageReader> CPEImageReader::open(platform::ByteView file) {
    const CPEImageReader image(file);
    const bool isImage = file.size() >= kDosHeaderSize && image.numberAt(0, 2) == kDosMagic &&
                         image.numberAt(kRelocationTableField, 2) >= kDosHeaderSize &&
                         image.numberAt(image.numberAt(kNewHeaderField, 4), 4) == kPeSignature &&
                         image.headersEnd() <= file.size() &&
                         image.certificateEntry() + kDirectoryEntrySize <= image.headersEnd();
    return isImage ? std::optional(image) : std::nullopt;
}

bool CPEImageReader::isPe32() const {
    return numberAt(optionalHeader(), 2) != kPe32PlusMagic;
}

std::optional<CPEImageReader::DataDirectory> CPEImageReader::certificateTable() const {
    const DataDirectory table{numberAt(certificateEntry(), 4), numberAt(certificateEntry() + 4, 4)};
    const bool usable = table.size >= kCertificateHeaderSize && table.offset >= headersEnd() &&
                        uint64_t{table.offset} + table.size <= file_.size();
    return usable ? std::optional(table) : std::nullopt;
}

platform::ByteView CPEImageReader::signature(DataDirectory table) const {
    return file_.subspan(table.offset, table.size).subspan(kCertificateHeaderSize);
}

std::array<platform::ByteView, 3> CPEImageReader::signedRanges(DataDirectory table) const {
    const size_t checksum = optionalHeader() + kChecksumField;
    return {file_.first(checksum),
            file_.first(certificateEntry()).subspan(checksum + kChecksumSize),
            file_.first(table.offset).subspan(certificateEntry() + kDirectoryEntrySize)};
}

/// Little-endian. Bytes beyond the end of the file read as zeros.
uint32_t CPEImageReader::numberAt(size_t offset, size_t size) const {
    uint32_t number = 0;
    for (size_t i = 0; i < size && offset + i < file_.size(); ++i) {
        number |= uint32_t{file_[offset + i]} << (8 * i);
    }
    return number;
}

size_t CPEImageReader::optionalHeader() const {
    return numberAt(kNewHeaderField, 4) + kNewHeaderSize;
}

size_t CPEImageReader::headersEnd() const {
    return optionalHeader() + numberAt(numberAt(kNewHeaderField, 4) + kOptionalHeaderSizeField, 2);
}

size_t CPEImageReader::certificateEntry() const {
    return optionalHeader() + (isPe32() ? kPe32CertificateEntry : kPe32PlusCertificateEntry);
}

}  // namespace controls
