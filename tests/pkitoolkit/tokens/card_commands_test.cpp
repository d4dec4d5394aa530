// The command APDUs that reach the card, against the commands of the card's interface written out
// by hand: the storage token's record commands and the IC card's fixed command texts.
#include <gmock/gmock.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pkitoolkit/src/pkcs/card/save_token.h"
#include "pkitoolkit/src/pkcs/card/smart_card.h"
#include "platform/bytes.h"
#include "tests/pkitoolkit/tokens/card_suite.h"
#include "tests/pkitoolkit/tokens/pairs.h"
#include "tests/support/command.h"
#include "tests/support/files.h"
#include "tests/support/practice_card.h"

namespace {

using namespace QMPKI;
using testing::ElementsAreArray;

const ByteArray kPin(test::PracticeCard::kPin);
// VERIFY with the PIN "12345678".
const std::string kVerify =
    "0020000108"
    "3132333435363738";

std::string hex(const ByteArray& bytes, size_t from = 0, size_t count = std::string::npos) {
    const auto view = bytes.view();
    from = std::min(from, view.size());
    return platform::toHex(view.subspan(from, std::min(count, view.size() - from)));
}

std::string repeated(const std::string& byte, size_t times) {
    std::string all;
    for (size_t i = 0; i < times; ++i) {
        all += byte;
    }
    return all;
}

std::string zeros(size_t bytes) {
    return repeated("00", bytes);
}

std::string withNumber(const char* form, int number) {
    char text[64];
    std::snprintf(text, sizeof text, form, number);
    // The card sees bytes; the log spells them in small letters.
    std::string command(text);
    std::ranges::transform(command, command.begin(), [](char c) { return std::tolower(c); });
    return command;
}

// A key or certificate file of the IC card: record 1 holds the length and 48 bytes, each further
// record 50 bytes, zero-padded. `form` is the command text with %02X for the record number.
std::vector<std::string> streamRecords(const char* form, int records, const ByteArray& data) {
    std::vector<std::string> commands;
    for (int number = 1; number <= records; ++number) {
        std::string value;
        if (number == 1) {
            char length[5];
            std::snprintf(length, sizeof length, "%04x", static_cast<unsigned>(data.length()));
            value = length + hex(data, 0, 48);
        } else {
            value = hex(data, 48 + (number - 2) * 50, 50);
        }
        value.resize(100, '0');
        commands.push_back(withNumber(form, number) + value);
    }
    return commands;
}

std::vector<std::string> readRecords(const char* form, int records) {
    std::vector<std::string> commands;
    for (int number = 1; number <= records; ++number) {
        commands.push_back(withNumber(form, number));
    }
    return commands;
}

template <class... Parts>
std::vector<std::string> joined(const Parts&... parts) {
    std::vector<std::string> all;
    (all.insert(all.end(), parts.begin(), parts.end()), ...);
    return all;
}

class CardCommands : public test::CardSuite {
protected:
    void SetUp() override { card->command("new"); }

    static std::vector<std::string> sent() {
        std::istringstream words(card->command("commands"));
        std::vector<std::string> commands;
        for (std::string word; words >> word;) {
            commands.push_back(word);
        }
        return commands;
    }
};

TEST_F(CardCommands, StorageTokenWorksRecordByRecord) {
    // 60 bytes fill record 1 after the length and 12 bytes of record 2; P2 = SFI 3 * 8 + 4.
    const ByteArray key(std::string(60, '\x5a'));
    SaveToken token;
    token.write(TOKEN_KM_PRI_KEY, kPin, key);
    EXPECT_THAT(sent(), ElementsAreArray(std::vector<std::string>{
                            "00a4000002f400",
                            kVerify,
                            "00dc011c34"
                            "7032"
                            "003c" +
                                repeated("5a", 48),
                            "00dc021c34"
                            "7032" +
                                repeated("5a", 12) + zeros(38),
                        }));
    ByteArray out;
    token.read(TOKEN_KM_PRI_KEY, kPin, &out);
    EXPECT_EQ(out, key);
    // Reading ends once the announced length is gathered.
    EXPECT_THAT(sent(), ElementsAreArray(std::vector<std::string>{"00a4000002f400", kVerify,
                                                                  "00b2011c34", "00b2021c34"}));

    // A record that does not exist yet (6A 83) is appended: INS E2, P1 00, P2 = SFI 5 * 8.
    card->command("new unformatted");
    token.write(TOKEN_SIGN_RANDOM, kPin, ByteArray(std::string("\x01\x02")));
    const std::string random =
        "7028"
        "0002"
        "0102" +
        zeros(36);
    EXPECT_THAT(sent(),
                ElementsAreArray(std::vector<std::string>{
                    "00a4000002f300", kVerify, "00dc012c2a" + random, "00e200282a" + random}));
    // Removing writes zero values into every record of the file.
    token.remove(TOKEN_SIGN_RANDOM, kPin);
    EXPECT_THAT(sent(), ElementsAreArray(std::vector<std::string>{"00a4000002f300", kVerify,
                                                                  "00dc012c2a7028" + zeros(40)}));

    // A card that knows its applications by AID only; GET DATA is sent twice, with P2 = 11.
    card->command("new aid_only");
    token.read(TOKEN_SERIAL_NUMBER, kPin, &out);
    EXPECT_THAT(sent(), ElementsAreArray(
                            std::vector<std::string>{"00a4000002f300", "00a4040007d4106509900030",
                                                     kVerify, "00ca011108", "00ca011108"}));
}

TEST_F(CardCommands, IcCardWritesAndReadsWholeFiles) {
    auto smartCard = std::make_unique<SmartCard>();
    ByteArray reader(test::PracticeCard::kReader);
    ASSERT_TRUE(smartCard->cardConnect(reader));
    ByteArray pin = kPin;
    ByteArray none;
    ByteArray password(test::kPassword);
    ByteArray key = km->keyFile;
    ByteArray cert = km->certificate;
    ASSERT_TRUE(smartCard->setKMinfo(pin, none, key, static_cast<int>(key.length()), password, cert,
                                     static_cast<int>(cert.length())));
    ByteArray area = km->keyFile;
    area.append(platform::Bytes(1560 - area.length()).data(), 1560 - area.length());
    test::writeFile("area", area.text());
    const std::string keyHash = test::openssl("dgst -sha1 -r area").substr(0, 40);
    // No user information is given, so its record is not written. A 2048-bit pair needs more than
    // the 14 key and 28 certificate records of older writers: all 30 and 40 are written.
    EXPECT_THAT(sent(), ElementsAreArray(joined(
                            std::vector<std::string>{"00a4000002f400", kVerify,
                                                     "00dc01140c700a"
                                                     "4b4d" +
                                                         zeros(8)},
                            streamRecords("00dc%02X1c347032", 30, key),
                            streamRecords("00dc%02X24347032", 40, cert),
                            std::vector<std::string>{"00dc012c2a7028" + keyHash + zeros(20)})));

    ByteArray signKey = sign->keyFile;
    ByteArray signCert = sign->certificate;
    ASSERT_TRUE(smartCard->setSigninfo(pin, none, signKey, static_cast<int>(signKey.length()),
                                       password, signCert, static_cast<int>(signCert.length()),
                                       ByteArray()));
    sent();
    ByteArray random;
    ASSERT_TRUE(smartCard->getSigninfo(pin, &key, &cert, &random));
    EXPECT_EQ(key, sign->keyFile);
    EXPECT_THAT(sent(),
                ElementsAreArray(joined(
                    std::vector<std::string>{"00a4000002f300", kVerify, "00b2010c34", "00b201140c"},
                    readRecords("00b2%02X1c34", 30), readRecords("00b2%02X2434", 40),
                    std::vector<std::string>{"00b2012c2a"})));
}

}  // namespace
