#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/bytes.h"

namespace controls {

/// The headers of a Portable Executable file, as far as its signature needs them. It views bytes
/// that the caller owns, and never reads outside them.
class CPEImageReader {
public:
    struct DataDirectory {
        uint32_t offset;
        uint32_t size;
    };

    /// Nothing when the file is no PE image or its headers do not lie inside it.
    static std::optional<CPEImageReader> open(platform::ByteView file);

    bool isPe32() const;

    /// Nothing unless the table lies inside the file, behind the headers, and holds at least the
    /// header of its entry.
    std::optional<DataDirectory> certificateTable() const;

    /// The entry's content with its padding.
    platform::ByteView signature(DataDirectory table) const;

    /// What a signature covers: all before the table, but for the checksum and the table's own
    /// directory entry.
    std::array<platform::ByteView, 3> signedRanges(DataDirectory table) const;

private:
    explicit CPEImageReader(platform::ByteView file) : file_(file) {}

    uint32_t numberAt(size_t offset, size_t size) const;
    size_t optionalHeader() const;
    size_t headersEnd() const;
    size_t certificateEntry() const;

    platform::ByteView file_;
};

}  // namespace controls
