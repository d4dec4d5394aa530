#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// Where a storage card keeps its items: two applications, each with the same record files.
namespace platform::card {

enum class Application { Signing, KeyManagement };

/// A file of 52-byte records, numbered from 1; the last is shorter when the size leaves a
/// remainder. Every record is one TLV with the tag 0x70.
struct RecordFile {
    static constexpr size_t kRecordSize = 52;
    static constexpr size_t kHeaderSize = 2;
    static constexpr size_t kLengthSize = 2;

    uint8_t sfi;
    size_t size;

    constexpr size_t recordCount() const { return (size + kRecordSize - 1) / kRecordSize; }
    constexpr size_t recordSize(size_t number) const {
        return number * kRecordSize <= size ? kRecordSize : size % kRecordSize;
    }
    /// The value fields of all records together.
    constexpr size_t valueSize() const { return size - kHeaderSize * recordCount(); }
    /// The longest item that fits behind its two length bytes.
    constexpr size_t capacity() const { return valueSize() - kLengthSize; }
};

constexpr RecordFile kUserInfoFile{1, 52};
constexpr RecordFile kTypeInfoFile{2, 12};
constexpr RecordFile kKeyFile{3, 1560};
constexpr RecordFile kCertificateFile{4, 2080};
constexpr RecordFile kRandomFile{5, 42};
constexpr RecordFile kMarkerFile{6, 6};

/// A card that has this item keeps the identity-check random inside the signing key.
constexpr int kMarkerItem = 0x70;

struct ItemPlace {
    Application application;
    RecordFile file;
};

/// The place of an item code, or nothing for a code that names no file.
constexpr std::optional<ItemPlace> findItem(int code) {
    struct Item {
        int code;
        ItemPlace place;
    };
    constexpr Item kItems[] = {
        {0x10, {Application::Signing, kCertificateFile}},
        {0x20, {Application::Signing, kKeyFile}},
        {0x30, {Application::Signing, kRandomFile}},
        {kMarkerItem, {Application::Signing, kMarkerFile}},
        {0xF1, {Application::Signing, kUserInfoFile}},
        {0xF2, {Application::Signing, kTypeInfoFile}},
        {0x40, {Application::KeyManagement, kCertificateFile}},
        {0x50, {Application::KeyManagement, kKeyFile}},
        {0x60, {Application::KeyManagement, kRandomFile}},
        {0xF3, {Application::KeyManagement, kUserInfoFile}},
        {0xF4, {Application::KeyManagement, kTypeInfoFile}},
    };
    for (const Item& item : kItems) {
        if (item.code == code) {
            return item.place;
        }
    }
    return std::nullopt;
}

}  // namespace platform::card
