#include "platform/card/storage_card.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace platform;
using namespace platform::card;

/// A card whose file holds `image`, served record by record; it counts the records read.
class RecordCard : public Channel {
public:
    explicit RecordCard(Bytes image) : image_(std::move(image)) {}

    SecretBytes transmit(ByteView command) override {
        const size_t number = command[2];
        const size_t start = (number - 1) * RecordFile::kRecordSize;
        const size_t end = std::min(start + command[4], image_.size());
        SecretBytes response(image_.begin() + static_cast<std::ptrdiff_t>(start),
                             image_.begin() + static_cast<std::ptrdiff_t>(end));
        response.push_back(0x90);
        response.push_back(0x00);
        ++recordsRead;
        return response;
    }

    size_t recordsRead = 0;

private:
    Bytes image_;
};

// Bare DER, as other programs store it, ends where its SEQUENCE's length says, in any of the
// three forms up to two length bytes; a head that gives no such length leaves the whole file.
TEST(StorageCard, ABareDerItemEndsWhereItsSequenceHeadSays) {
    struct Row {
        Bytes head;
        size_t contentSize;
        size_t expectedSize;
    };
    const size_t whole = kCertificateFile.size;
    const Row rows[] = {
        {{0x30, 0x05}, 5, 7},
        {{0x30, 0x81, 0xC8}, 200, 203},
        {{0x30, 0x82, 0x01, 0x2C}, 300, 304},
        {{0x30, 0x82, 0x00, 0x05}, 5, 9},
        {{0x30, 0x80}, 300, whole},
        {{0x30, 0x83, 0x00, 0x01, 0x2C}, 300, whole},
        {{0x31, 0x05}, 5, whole},
    };
    for (const Row& row : rows) {
        Bytes image = row.head;
        image.resize(row.head.size() + row.contentSize, 0x04);
        image.resize(whole, 0xEE);
        RecordCard channel(image);
        StorageCard card(channel);
        const SecretBytes item = card.read(kCertificateFile);
        ASSERT_EQ(item.size(), row.expectedSize) << int{row.head[1]};
        EXPECT_TRUE(std::equal(item.begin(), item.end(), image.begin()));
        const size_t records =
            (row.expectedSize + RecordFile::kRecordSize - 1) / RecordFile::kRecordSize;
        EXPECT_EQ(channel.recordsRead, records) << int{row.head[1]};
    }
}

}  // namespace
