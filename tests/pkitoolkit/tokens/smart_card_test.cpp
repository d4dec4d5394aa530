/*
 * Checks SmartCard, which reads and writes key pairs on an IC card, against SaveToken, the
 * toolkit's other route to the same card. Each test starts with a blank practice card, connects,
 * writes through one route and reads through the other or looks at the raw records. Because the
 * storage token ends other connections, a test has to call connect again before it goes back to
 * smartCard. The card can also be told to fail at a given point or to hold chosen records, which
 * shows what a broken write or read leaves behind and what reaches the log.
 */
#include "pkitoolkit/src/pkcs/card/smart_card.h"

#include <gmock/gmock.h>
#include <log4cplus/hierarchy.h>
#include <log4cplus/logger.h>

#include <memory>
#include <string>

#include "pkitoolkit/src/pkcs/card/save_token.h"
#include "pkitoolkit/src/toolkit_main.h"
#include "platform/bytes.h"
#include "tests/pkitoolkit/expect_failure.h"
#include "tests/pkitoolkit/tokens/card_suite.h"
#include "tests/pkitoolkit/tokens/pairs.h"
#include "tests/support/command.h"
#include "tests/support/files.h"
#include "tests/support/practice_card.h"

namespace {

using namespace QMPKI;
using test::kRandom;

// Two hex digits stand for one byte, so zeros(6) is twelve characters.
std::string zeros(size_t bytes) {
    return std::string(bytes * 2, '0');
}

class IcCard : public test::CardSuite {
protected:
    void SetUp() override {
        // Blanks the card before the connection is made, so no test sees the records of the one
        // before.
        card->command("new");
        smartCard = std::make_unique<SmartCard>();
        connect();
    }
    // A storage token resets the card, which ends other connections.
    void connect() {
        ByteArray reader(test::PracticeCard::kReader);
        // In a helper, a failed ASSERT only leaves the helper. The calling test carries on without
        // a connection, and its own checks then fail as well.
        ASSERT_TRUE(smartCard->cardConnect(reader));
    }

    // A negative keyLength stands for the real length of the key. A test passes another value to
    // claim a length that differs from the data. The arguments are copies, so the shared pair
    // stays as it is whatever the call does with them.
    bool setSign(const test::Pair& pair, int keyLength = -1) {
        ByteArray userInfo;
        ByteArray key = pair.keyFile;
        ByteArray cert = pair.certificate;
        ByteArray password(test::kPassword);
        return smartCard->setSigninfo(pin, userInfo, key,
                                      keyLength < 0 ? static_cast<int>(key.length()) : keyLength,
                                      password, cert, static_cast<int>(cert.length()), ByteArray());
    }
    bool setKm(const test::Pair& pair) {
        ByteArray userInfo;
        ByteArray key = pair.keyFile;
        ByteArray cert = pair.certificate;
        ByteArray password(test::kPassword);
        return smartCard->setKMinfo(pin, userInfo, key, static_cast<int>(key.length()), password,
                                    cert, static_cast<int>(cert.length()));
    }

    std::unique_ptr<SmartCard> smartCard;
    ByteArray pin{test::PracticeCard::kPin};
};

TEST_F(IcCard, APairWrittenHereIsReadByTheStorageTokenAndBack) {
    ASSERT_TRUE(setSign(*sign)) << smartCard->getLastError()->c_str();
    ASSERT_TRUE(setKm(*km)) << smartCard->getLastError()->c_str();
    EXPECT_EQ(item(TOKEN_SIGN_PRI_KEY), sign->keyFile);
    EXPECT_EQ(item(TOKEN_SIGN_CERT), sign->certificate);
    EXPECT_EQ(item(TOKEN_SIGN_RANDOM), kRandom);
    EXPECT_EQ(item(TOKEN_KM_PRI_KEY), km->keyFile);
    EXPECT_EQ(item(TOKEN_KM_CERT), km->certificate);
    // The record's length byte 0a is 10: four bytes of "SIGN" and six zeros. In the next check
    // "KM" takes two bytes and eight zeros follow.
    EXPECT_EQ(card->command("records sign 2"),
              "700a" + platform::toHex(platform::asBytes("SIGN")) + zeros(6));
    EXPECT_EQ(card->command("records km 2"),
              "700a" + platform::toHex(platform::asBytes("KM")) + zeros(8));
    // The key-management file 5 holds the SHA-1 digest of the whole key area.
    ByteArray area = km->keyFile;
    // The digest covers 1560 bytes however short the key is, so the key is filled up first. A key
    // longer than that would make the subtraction wrap around.
    area.append(platform::Bytes(1560 - area.length()).data(), 1560 - area.length());
    test::writeFile("area", area.text());
    const std::string digest = test::openssl("dgst -sha1 -r area").substr(0, 40);
    // Length 28 is 40 bytes: the 20 of the digest, cut from the front of openssl's line as 40 hex
    // digits, and 20 zeros.
    EXPECT_EQ(card->command("records km 5"), "7028" + digest + zeros(20));

    ByteArray key;
    ByteArray cert;
    ByteArray random;
    connect();
    ASSERT_TRUE(smartCard->getSigninfo(pin, &key, &cert, &random))
        << smartCard->getLastError()->c_str();
    EXPECT_EQ(key, sign->keyFile);
    EXPECT_EQ(cert, sign->certificate);
    // Read this way the random keeps its padding of 18 zero bytes, while item gives it without
    // them.
    EXPECT_EQ(random, ByteArray(std::string(kRandom.text()) + std::string(18, '\0')));
    ASSERT_TRUE(smartCard->getKMinfo(pin, &key, &cert));
    EXPECT_EQ(key, km->keyFile);
    EXPECT_EQ(cert, km->certificate);
}

TEST_F(IcCard, PairsThatTheStorageTokenWroteAreRead) {
    SaveToken token;
    token.write(TOKEN_SIGN_PRI_KEY, pin, sign->keyFile);
    token.write(TOKEN_SIGN_CERT, pin, sign->certificate);
    ByteArray key;
    ByteArray cert;
    ByteArray random;
    connect();
    ASSERT_TRUE(smartCard->getSigninfo(pin, &key, &cert, &random));
    EXPECT_EQ(key, sign->keyFile);
    EXPECT_EQ(cert, sign->certificate);

    // A new card that gets a key but no certificate, to show that getSigninfo still succeeds.
    card->command("new");
    token.write(TOKEN_SIGN_PRI_KEY, pin, sign->keyFile);
    cert = "untouched";
    connect();
    ASSERT_TRUE(smartCard->getSigninfo(pin, &key, &cert, &random));
    EXPECT_EQ(key, sign->keyFile);
    // A card without a certificate leaves it as it was.
    EXPECT_EQ(cert, ByteArray("untouched"));
}

TEST_F(IcCard, WhatDoesNotFitOrIsCutShortIsRefused) {
    ASSERT_TRUE(setSign(*sign));
    // Only the claimed length is 1499; the key is the same as before. The refusal has to come
    // before anything is overwritten, since the first key is still read back below.
    EXPECT_FALSE(setSign(*sign, 1499));
    EXPECT_THAT(smartCard->getLastError()->c_str(), testing::HasSubstr("DataSize=1499"));
    EXPECT_EQ(item(TOKEN_SIGN_PRI_KEY), sign->keyFile);

    // The record announces 32, which is 50 bytes, and holds exactly these: 04 00 and 48 more. It
    // is well formed in itself but far too little for a key, so the read must fail without
    // touching the caller's key.
    card->command("set_records sign 3 70320400" + std::string(96, '1'));
    ByteArray key("untouched");
    ByteArray cert;
    ByteArray random;
    connect();
    EXPECT_FALSE(smartCard->getSigninfo(pin, &key, &cert, &random));
    EXPECT_EQ(key, ByteArray("untouched"));
}

TEST_F(IcCard, AFailingRecordFailsTheWriteUnlessItIsPadding) {
    // Type information, then the key records: the fifth holds key bytes.
    card->command("fail_after 5 6581");
    EXPECT_FALSE(setSign(*sign));
    // A key of 100 bytes fills three records; the fifth is padding.
    card->command("fail_after 5 6581");
    EXPECT_TRUE(setSign(*sign, 100));
}

TEST_F(IcCard, NoReplyOfTheCardReachesTheLastErrorOrTheLog) {
    constexpr int kDebugLevel = 10000;
    PKIToolKitMain::Initialize(false, kDebugLevel, "card.log", 512000, 1);
    // Lifts the hierarchy-wide block on logging. Without it the log would stay empty and the
    // checks for leaked bytes would prove nothing.
    log4cplus::Logger::getDefaultHierarchy().enableAll();
    // The card answers the write of a key record with key bytes in front of its refusal.
    std::string body;
    // Collects up to 24 bytes of the key from offset 200 on. Zero bytes are left out because they
    // would end a C string early and could hide a leak from the text searches below.
    for (const char byte : sign->keyFile.text().substr(200)) {
        if (byte != '\0' && body.size() < 24) {
            body += byte;
        }
    }
    card->command("fail_after 5 " + platform::toHex(platform::asBytes(body)) + "6581");
    const bool written = setSign(*sign);
    // Copied at once, because the calls that follow replace the last error.
    const std::string lastError(smartCard->getLastError()->text());
    // A key-management file 5 that holds the same bytes, read back after a whole pair.
    card->command("new");
    connect();
    ASSERT_TRUE(setKm(*km));
    // The record again holds 40 bytes, so 24 key bytes are followed by 16 zeros. They replace the
    // digest, and getKMinfo still succeeds below, so a wrong digest does not fail the read.
    card->command("set_records km 5 7028" + platform::toHex(platform::asBytes(body)) +
                  zeros(40 - body.size()));
    connect();
    ByteArray key;
    ASSERT_TRUE(smartCard->getKMinfo(pin, &key, nullptr));
    const std::string lastAfterRead(smartCard->getLastError()->text());
    log4cplus::Logger::getDefaultHierarchy().disableAll();

    EXPECT_FALSE(written);
    EXPECT_EQ(lastError, "OK:6581");
    EXPECT_EQ(lastAfterRead, "OK:9000");
    const std::string log = test::readText("card.log");
    // Proves that the failed write was logged at all, with the status but not the data. Without
    // this line an empty log would pass the checks below.
    EXPECT_THAT(log, testing::HasSubstr("::writeSignInfo record 5 of file 3 : OK:6581\n"));
    const std::string hex = platform::toHex(platform::asBytes(body));
    for (const std::string& form :
         {body.substr(0, 8), hex, platform::toBase64(platform::asBytes(body))}) {
        EXPECT_THAT(log, testing::Not(testing::HasSubstr(form)));
        EXPECT_THAT(lastError, testing::Not(testing::HasSubstr(form)));
        EXPECT_THAT(lastAfterRead, testing::Not(testing::HasSubstr(form)));
    }
}

TEST_F(IcCard, AWrongPinCostsOneTryAndThePinCanBeChanged) {
    ByteArray wrong("87654321");
    ByteArray key;
    EXPECT_FALSE(smartCard->getKMinfo(wrong, &key, nullptr));
    EXPECT_EQ(card->command("tries"), "2");

    ByteArray shortPin("1234567");
    ByteArray newPin("87654321");
    // Seven characters are refused before the card sees them, as the unchanged count of tries
    // shows.
    EXPECT_FALSE(smartCard->changePassword(shortPin, newPin));
    EXPECT_EQ(platform::toUtf8(smartCard->getLastError()->c_str()), "암호는 8자리입니다.");
    EXPECT_EQ(card->command("tries"), "2");
    EXPECT_TRUE(smartCard->changePassword(pin, newPin));
    SaveToken token;
    ByteArray random;
    // Reading with the new PIN proves that the card itself took the change. Nothing was written in
    // this test, so the full 38 bytes come from a new card.
    token.read(TOKEN_SIGN_RANDOM, newPin, &random);
    EXPECT_EQ(random.length(), 38u);
}

TEST_F(IcCard, ClearingBlanksBothPairs) {
    ASSERT_TRUE(setSign(*sign));
    ASSERT_TRUE(setKm(*km));
    ASSERT_TRUE(smartCard->clearCard(pin));
    for (const auto type : {TOKEN_SIGN_CERT, TOKEN_SIGN_PRI_KEY, TOKEN_KM_CERT, TOKEN_KM_PRI_KEY}) {
        EXPECT_FAILURE(DeviceErrorException, 7512, "해당 파일이 없습니다.", item(type)) << type;
    }
    // The record stays in place with 40 zero bytes. It does not hold the digest of an empty key
    // area.
    EXPECT_EQ(card->command("records km 5"), "7028" + zeros(40));
}

TEST_F(IcCard, TheCardAndItsReaderAreDescribed) {
    EXPECT_GE(smartCard->getReadercount(), 1);
    ByteArray name;
    smartCard->getReaderName(0, &name);
    EXPECT_EQ(name, ByteArray(test::PracticeCard::kReader));
    ByteArray issuer;
    smartCard->getCardIssuerNumber(&issuer);
    // The issuer number arrives as raw bytes and is turned into hex here, whereas getCardStatus
    // gives the ATR as hex text already.
    EXPECT_EQ(platform::toHex(issuer.view()), "410001");
    ByteArray state;
    ByteArray atr;
    const auto number = smartCard->getCardStatus(&state, &atr);
    EXPECT_EQ(atr, ByteArray("3b021450"));
    EXPECT_EQ(number, 5u);
    EXPECT_EQ(state, ByteArray("Ready for PTS"));
}

}  // namespace
