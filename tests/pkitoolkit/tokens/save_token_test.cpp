/*
 * Checks SaveToken against a practice card, both through its own reads and writes and through the
 * raw records the card reports. One card serves the whole suite and is made new before each test,
 * while the token object is created afresh with the fixture. Commands to the card set its layout,
 * forge records or make it vanish, and the tests then look at the resulting data or error code.
 */
#include "pkitoolkit/src/pkcs/card/save_token.h"

#include <gmock/gmock.h>

#include <memory>
#include <string>

#include "tests/pkitoolkit/expect_failure.h"
#include "tests/support/practice_card.h"

namespace {

using namespace QMPKI;
using platform::Bytes;

const ByteArray kPin(test::PracticeCard::kPin);

// Yields values from 1 to 251 and never 0, so stored data cannot be mistaken for blanked or
// padding bytes. With start 0, index 250 gives 251 and index 251 gives 1 again. A different start
// gives each item its own content.
ByteArray pattern(size_t size, size_t start) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>((start + i) % 251 + 1);
    }
    return ByteArray(bytes);
}

// Two hexadecimal digits stand for one byte, so zeros(7) is 14 characters.
std::string zeros(size_t bytes) {
    return std::string(bytes * 2, '0');
}

class StorageToken : public testing::Test {
protected:
    static void SetUpTestSuite() { card = std::make_unique<test::PracticeCard>(); }
    static void TearDownTestSuite() { card.reset(); }
    void SetUp() override { card->command("new"); }

    ByteArray read(SaveTokenMapType item, const ByteArray& pin = kPin) {
        ByteArray out;
        token.read(item, pin, &out);
        return out;
    }

    static inline std::unique_ptr<test::PracticeCard> card;
    SaveToken token;
};

TEST_F(StorageToken, ItemsFillTheirFilesAndOneByteMoreWritesNothing) {
    // Capacities are the file's record space less two bytes for the length. A certificate has 40
    // records of 50 bytes, 2000 - 2 = 1998; a key has 30, 1500 - 2 = 1498; a random value has one
    // record of 40, leaving 38.
    const std::pair<SaveTokenMapType, size_t> capacities[] = {
        {TOKEN_SIGN_CERT, 1998},    {TOKEN_SIGN_PRI_KEY, 1498}, {TOKEN_SIGN_RANDOM, 38},
        {TOKEN_SIGN_USER_INFO, 48}, {TOKEN_SIGN_TYPE_INFO, 8},  {TOKEN_KM_CERT, 1998},
        {TOKEN_KM_PRI_KEY, 1498},   {TOKEN_KM_RANDOM, 38},      {TOKEN_KM_USER_INFO, 48},
        {TOKEN_KM_TYPE_INFO, 8}};
    // Records that do not exist yet are appended; applications are found by AID when their file
    // identifier is not known.
    for (const char* kind : {"new", "new unformatted aid_only"}) {
        card->command(kind);
        for (const auto& [item, capacity] : capacities) {
            token.write(item, kPin, pattern(capacity, item));
            EXPECT_FAILURE(DeviceErrorException, 7514, "데이터 크기가 파일 사이즈보다 큽니다.",
                           token.write(item, kPin, pattern(capacity + 1, 0)))
                << item;
        }
        // Reading starts after all items are written, which shows that no item overwrote another
        // and that the refused oversized writes changed nothing.
        for (const auto& [item, capacity] : capacities) {
            EXPECT_EQ(read(item), pattern(capacity, item)) << kind << ' ' << item;
        }
    }
}

TEST_F(StorageToken, ItemsAreStoredBehindTheirLengthInTaggedRecords) {
    card->command("new unformatted");
    // The first record is tag 70, size 0x32 = 50, length 0x0031 = 49 and 48 data bytes. The 49th
    // byte opens the second record, and zeros fill the other 49 places.
    token.write(TOKEN_KM_PRI_KEY, kPin, ByteArray(Bytes(49, 0xAA)));
    EXPECT_EQ(card->command("records km 3"),
              "70320031" + std::string(96, 'a') + " 7032aa" + zeros(49));
    token.write(TOKEN_SIGN_RANDOM, kPin, test::hexArray("0102"));
    EXPECT_EQ(card->command("records sign 5"), "702800020102" + zeros(36));
    token.write(TOKEN_SIGN_TYPE_INFO, kPin, test::hexArray("05"));
    EXPECT_EQ(card->command("records sign 2"), "700a000105" + zeros(7));
}

TEST_F(StorageToken, AWrongPinCostsOneTry) {
    EXPECT_FAILURE(DeviceErrorException, 7510, "핀검증실패 - 남은 재시도 가능횟수:2",
                   read(TOKEN_SIGN_RANDOM, ByteArray("87654321")));
    EXPECT_EQ(card->command("tries"), "2");
    // Only the first eight characters are sent.
    EXPECT_EQ(read(TOKEN_SIGN_RANDOM, ByteArray("12345678 and more")).length(), 38u);
    // A correct PIN puts the counter back from 2 to 3.
    EXPECT_EQ(card->command("tries"), "3");
}

TEST_F(StorageToken, ACertificateOrKeyThatIsNotThereIsReported) {
    for (const auto item : {TOKEN_SIGN_CERT, TOKEN_SIGN_PRI_KEY, TOKEN_KM_CERT, TOKEN_KM_PRI_KEY}) {
        EXPECT_FAILURE(DeviceErrorException, 7512, "해당 파일이 없습니다.", read(item)) << item;
        token.write(item, kPin, pattern(1200, item));
        token.remove(item, kPin);
        EXPECT_FAILURE(DeviceErrorException, 7512, "해당 파일이 없습니다.", read(item)) << item;
    }
    // The 109 characters are the first record's 4-character header, 100 zeros for its 50 bytes, a
    // space, and the next header. The length is blanked too, which is why the item then counts as
    // absent.
    EXPECT_EQ(card->command("records sign 4").substr(0, 109), "7032" + zeros(50) + " 7032");
    // Other items read their blanked value bytes.
    token.write(TOKEN_KM_RANDOM, kPin, pattern(20, 0));
    token.remove(TOKEN_KM_RANDOM, kPin);
    // Twenty bytes were written, but the blanked item reads as its full 38 bytes.
    EXPECT_EQ(read(TOKEN_KM_RANDOM), ByteArray(Bytes(38)));
    EXPECT_FAILURE(DeviceErrorException, 1009, "지원되지 않는 데이터 타입입니다.",
                   token.remove(TOKEN_FORMAT_MARKER, kPin));
}

TEST_F(StorageToken, TheSerialNumberIsUpperCaseHexadecimal) {
    for (const char* kind : {"new", "new aid_only"}) {
        card->command(kind);
        EXPECT_EQ(read(TOKEN_SERIAL_NUMBER), ByteArray("0123456789ABCDEF")) << kind;
    }
}

TEST_F(StorageToken, ALyingCardIsRefused) {
    const auto lie = [](const std::string& records) {
        card->command("set_records sign 4 " + records);
    };
    // The claimed length 0xFFFF = 65535 is far above the 1998 bytes a certificate can have, and is
    // refused under its own code, 7513.
    lie("7032ffff" + zeros(48));
    EXPECT_FAILURE(DeviceErrorException, 7513, "획득한 데이터의 길이가 65535 입니다.",
                   read(TOKEN_SIGN_CERT));
    // Length 0x0400 = 1024 is plausible, but the single record supplies 48 data bytes, so reading
    // fails when it needs more records.
    lie("70320400" + std::string(96, '1'));
    EXPECT_FAILURE(DeviceErrorException, 7511, "", read(TOKEN_SIGN_CERT));
    // The header announces two bytes and none follow, so not even the length can be read.
    lie("7002");
    EXPECT_FAILURE(DeviceErrorException, 7511, "Le 오류", read(TOKEN_SIGN_CERT));
}

TEST_F(StorageToken, APulledCardIsReported) {
    // A certificate of 1998 bytes fills 40 records, so the card is gone before the write can
    // finish. That is a write error, 7514, whereas a card missing from the start fails to connect
    // with 7508.
    card->command("pull_after 3");
    EXPECT_FAILURE(DeviceErrorException, 7514, " Error[0X",
                   token.write(TOKEN_SIGN_CERT, kPin, pattern(1998, 0)));
    card->command("remove");
    EXPECT_FAILURE(DeviceErrorException, 7508, "SCardConnect Error[0X", read(TOKEN_SIGN_RANDOM));
    card->command("insert");
    // The same token object works again once the card is back, so a failed connection leaves it
    // usable.
    EXPECT_EQ(read(TOKEN_SIGN_RANDOM).length(), 38u);
}

TEST_F(StorageToken, TheReaderThatAnsweredIsKeptAndCopied) {
    read(TOKEN_SIGN_RANDOM);
    ByteArray name;
    token.getReaderName(&name);
    EXPECT_EQ(name, ByteArray(test::PracticeCard::kReader));

    SaveToken copy(token);
    ByteArray copied;
    copy.getReaderName(&copied);
    EXPECT_EQ(copied, name);
    ByteArray random;
    copy.read(TOKEN_SIGN_RANDOM, kPin, &random);
    EXPECT_EQ(read(TOKEN_SIGN_RANDOM), random);

    SaveToken elsewhere;
    // A reader name that is set is binding: the token does not fall back to the reader that holds
    // the card.
    elsewhere.setReaderName(ByteArray("No Such Reader 00 00"));
    EXPECT_FAILURE(DeviceErrorException, 7508, "SCardConnect Error[0X",
                   elsewhere.read(TOKEN_SIGN_RANDOM, kPin, &random));
}

TEST_F(StorageToken, ArgumentsAreCheckedFirst) {
    EXPECT_FAILURE(DeviceErrorException, 1009, "스마트 카드 핀 번호를 지정해 주세요.",
                   read(TOKEN_SIGN_CERT, ByteArray()));
    EXPECT_FAILURE(DeviceErrorException, 1009, "스마트 카드에 저장할 데이터를 지정해 주세요.",
                   token.write(TOKEN_SIGN_CERT, kPin, ByteArray()));
    // The serial number can be read but not written, and 0x80 is no known item in either
    // direction.
    for (const auto item : {TOKEN_SERIAL_NUMBER, SaveTokenMapType{0x80}}) {
        EXPECT_FAILURE(DeviceErrorException, 1009, "지원되지 않는 데이터 타입입니다.",
                       token.write(item, kPin, pattern(4, 0)));
    }
    EXPECT_FAILURE(DeviceErrorException, 1009, "지원되지 않는 데이터 타입입니다.",
                   read(SaveTokenMapType{0x80}));
}

}  // namespace
