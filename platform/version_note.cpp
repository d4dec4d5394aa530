/*
 * Finds the version stamped into a 64-bit ELF file by reading its headers and notes, without
 * loading it. readFileVersion() goes through the program headers, and findInSegment() walks the
 * notes of each PT_NOTE segment until one matches. Both read through readAt(), which seeks to an
 * absolute offset each time.
 */
#include "platform/version_note.h"

#include <elf.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <fstream>

namespace platform {
namespace {

constexpr std::uint64_t kMaxNoteSegment = 65536;

template <typename Record>
std::optional<Record> readAt(std::istream& file, std::uint64_t offset) {
    Record record{};
    // An earlier read past the end leaves the stream failed, and later reads would fail too.
    file.clear();
    file.seekg(static_cast<std::streamoff>(offset));
    if (!file.read(reinterpret_cast<char*>(&record), sizeof record)) {
        return std::nullopt;
    }
    return record;
}

std::optional<FileVersion> findInSegment(std::istream& file, const Elf64_Phdr& segment) {
    const std::uint64_t alignment = segment.p_align == 8 ? 8 : 4;
    // Rounds up to a multiple of the alignment, a power of two: with 4, a size of 6 becomes 8.
    const auto aligned = [&](std::uint64_t size) { return (size + alignment - 1) & -alignment; };
    const std::uint64_t size = std::min(segment.p_filesz, kMaxNoteSegment);
    const VersionNote wanted;

    for (std::uint64_t at = 0; at + sizeof(VersionNote) <= size;) {
        const auto note = readAt<VersionNote>(file, segment.p_offset + at);
        if (!note) {
            break;
        }
        // Compares the sizes, the type and the padded owner in one go, all that lies before the
        // version.
        if (std::memcmp(&*note, &wanted, offsetof(VersionNote, version)) == 0) {
            return note->version;
        }
        // Another owner's note has its own sizes: with 4 and 20 bytes and an alignment of 4, the
        // step is 16 + 20 = 36.
        at += aligned(sizeof(Elf64_Nhdr) + note->ownerSize) + aligned(note->versionSize);
    }
    return std::nullopt;
}

}  // namespace

std::optional<FileVersion> readFileVersion(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        return std::nullopt;  // Opening a named pipe would block.
    }
    std::ifstream stream(file, std::ios::binary);
    const auto header = readAt<Elf64_Ehdr>(stream, 0);
    if (!header || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 ||
        header->e_ident[EI_CLASS] != ELFCLASS64) {
        return std::nullopt;
    }
    for (std::uint64_t i = 0; i < header->e_phnum; ++i) {
        const auto segment = readAt<Elf64_Phdr>(stream, header->e_phoff + i * sizeof(Elf64_Phdr));
        if (segment && segment->p_type == PT_NOTE) {
            if (const auto version = findInSegment(stream, *segment)) {
                return version;
            }
        }
    }
    return std::nullopt;
}

}  // namespace platform
