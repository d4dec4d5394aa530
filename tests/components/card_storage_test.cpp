#include "components/cardstorage/card_storage.h"

#include <gmock/gmock.h>

#include <memory>

#include "platform/bytes.h"
#include "platform/code_page.h"
#include "tests/support/files.h"
#include "tests/support/practice_card.h"

namespace {

using platform::Bytes;
using test::hex;
using testing::StartsWith;

constexpr const char* kPin = test::PracticeCard::kPin;
constexpr int kSignCert = 0x10;
constexpr int kSignKey = 0x20;
constexpr int kRandom = 0x30;
constexpr int kKmCert = 0x40;
constexpr int kKmKey = 0x50;
constexpr int kMarker = 0x70;

Bytes pattern(size_t size, size_t start = 1) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>((start + i) % 251);
    }
    return bytes;
}

class CardStorage : public testing::Test {
protected:
    static void SetUpTestSuite() { card = std::make_unique<test::PracticeCard>(); }
    static void TearDownTestSuite() { card.reset(); }
    void SetUp() override { card->command("new"); }

    int read(int item, const char* pin = kPin, int capacity = 2048) {
        data.assign(capacity, 0);
        const int status = PKI_STORAGE_Read(item, pin, data.data(), &capacity, message);
        data.resize(status == 0 ? capacity : 0);
        return status;
    }
    int write(int item, const Bytes& bytes) {
        return PKI_STORAGE_Write(item, kPin, bytes.data(), static_cast<int>(bytes.size()), message);
    }

    static inline std::unique_ptr<test::PracticeCard> card;
    Bytes data;
    char message[cardstorage::kMessageSize] = {};
};

TEST_F(CardStorage, ItemsFillTheirFilesAndOneByteMoreIsRefused) {
    const std::pair<int, size_t> capacities[] = {
        {kSignCert, 1998}, {kSignKey, 1498}, {kRandom, 38}, {kKmCert, 1998}, {kKmKey, 1498}};
    for (const char* kind : {"new", "new unformatted aid_only"}) {
        card->command(kind);
        for (const auto& [item, capacity] : capacities) {
            EXPECT_EQ(write(item, pattern(capacity, item)), 0) << message;
            EXPECT_EQ(write(item, pattern(capacity + 1)), 1);
        }
        for (const auto& [item, capacity] : capacities) {
            EXPECT_EQ(read(item), 0) << message;
            EXPECT_EQ(data, pattern(capacity, item));
        }
    }
}

TEST_F(CardStorage, RecordsAreTaggedAndBeginWithTheLength) {
    card->command("new unformatted");
    ASSERT_EQ(write(kKmKey, Bytes(49, 0xAA)), 0);
    EXPECT_EQ(card->command("records km 3"),
              "70320031" + std::string(96, 'a') + " 7032aa" + std::string(98, '0'));
    ASSERT_EQ(write(kRandom, hex("0102")), 0);
    EXPECT_EQ(card->command("records sign 5"), "702800020102" + std::string(72, '0'));
}

TEST_F(CardStorage, EmptyAndDeletedItemsReadAsNoBytes) {
    card->command("new unformatted");
    EXPECT_EQ(read(kSignKey), 0);
    EXPECT_TRUE(data.empty());

    ASSERT_EQ(write(kSignKey, pattern(700)), 0);
    ASSERT_EQ(PKI_STORAGE_Delete(kSignKey, kPin, message), 0);
    EXPECT_EQ(read(kSignKey), 0);
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(hex(card->command("records sign 3")).size(), 1560U);
    EXPECT_EQ(card->command("records sign 3").find_first_not_of("7032 "), std::string::npos);
}

TEST_F(CardStorage, MarkerIsMissingOrReadAsWritten) {
    EXPECT_EQ(read(kMarker), 0x6A82);
    card->command("new marker");
    EXPECT_EQ(write(kMarker, hex("00000001")), 0);
    EXPECT_EQ(read(kMarker, kPin, 10), 0);
    EXPECT_EQ(data, hex("00000001"));
    card->command("set_records sign 6");
    EXPECT_EQ(read(kMarker), 0x6A82);
}

TEST_F(CardStorage, AnotherStorageIndexNeverTouchesTheStoredKey) {
    ASSERT_EQ(write(kSignKey, pattern(100)), 0);
    EXPECT_EQ(write(0x1000 | kSignKey, pattern(50)), 0x6A82);
    EXPECT_EQ(PKI_STORAGE_Delete(0x1000 | kSignKey, kPin, message), 0x6A82);
    EXPECT_EQ(read(kSignKey, kPin, 99), cardstorage::kBufferTooSmall);
    EXPECT_EQ(read(kSignKey), 0);
    EXPECT_EQ(data, pattern(100));
}

TEST_F(CardStorage, WrongPinCostsOneTryUntilTheCardBlocks) {
    EXPECT_EQ(read(kSignCert, "0000"), 257);
    EXPECT_EQ(platform::toUtf8(message), "핀검증실패 - 남은 재시도 가능횟수:2");
    EXPECT_EQ(read(kSignCert, ""), cardstorage::kInvalidArgument);
    EXPECT_EQ(card->command("tries"), "2");
    EXPECT_EQ(read(kSignCert, "0000"), 257);
    EXPECT_EQ(read(kSignCert, "0000"), 257);
    EXPECT_EQ(read(kSignCert), 0x6983);
    EXPECT_EQ(platform::toUtf8(message), "허가되지 않은 명령어(인증방법 봉쇄)");
}

TEST_F(CardStorage, BareDerOfAnotherProgramIsReadByItsOwnLength) {
    // The second record begins with the tag byte by chance.
    const std::string first = "30820034" + std::string(96, '1');
    card->command("set_records sign 4 " + first + " 70322222" + std::string(96, 'f'));
    ASSERT_EQ(read(kSignCert), 0) << message;
    EXPECT_EQ(data, hex(first + "70322222"));
}

TEST_F(CardStorage, ItemCutShortIsNeitherDeliveredNorEmpty) {
    card->command("set_records sign 3 70320100" + std::string(96, '1'));
    EXPECT_EQ(read(kSignKey), 3);
}

TEST_F(CardStorage, RefusedWritePulledCardAndEmptyReaderAreReported) {
    card->command("fail_after 3 6581");
    EXPECT_EQ(write(kSignKey, pattern(700)), 0x6581);
    card->command("pull_after 3");
    EXPECT_NE(write(kSignKey, pattern(700)), 0);
    EXPECT_THAT(message, testing::AnyOf(StartsWith("SCard"), StartsWith("processMessage")));
    card->command("remove");
    EXPECT_EQ(read(kSignKey), 256);
}

}  // namespace
