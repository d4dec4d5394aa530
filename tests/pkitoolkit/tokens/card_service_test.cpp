/*
 * Puts the card client before a missing service, a service without readers and a reader without a
 * card, and checks how each failure reaches the caller. SaveToken throws an exception with a code
 * and a text, while SmartCard mostly answers false or zero and keeps its text for getLastError.
 * The service or its socket path is set up before the first card call of a case.
 */
#include <gmock/gmock.h>

#include <cstdlib>

#include "pkitoolkit/src/pkcs/card/save_token.h"
#include "pkitoolkit/src/pkcs/card/save_token_util.h"
#include "pkitoolkit/src/pkcs/card/smart_card.h"
#include "tests/pkitoolkit/expect_failure.h"
#include "tests/support/practice_card.h"
#include "tests/support/temp_home.h"

// Each case runs in a process of its own, since the PC/SC client keeps the first service it
// reached.
namespace {

using namespace QMPKI;

const ByteArray kPin(test::PracticeCard::kPin);

ByteArray readSignCert() {
    SaveToken token;
    ByteArray out;
    token.read(TOKEN_SIGN_CERT, kPin, &out);
    return out;
}

std::string lastError(SmartCard& card) {
    return platform::toUtf8(card.getLastError()->c_str());
}

// Without a PC/SC service nothing reaches a card, and the caller learns why.
TEST(CardService, AMissingServiceIsItsOwnError) {
    const test::TempFolder folder;
    // The path must be set before readSignCert makes the first contact, or the client could reach
    // the machine's own service.
    setenv("PCSCLITE_CSOCK_NAME", (folder.path() / "pcscd.comm").c_str(), 1);
    EXPECT_FAILURE(DeviceErrorException, 7504,
                   "SCardEstablishContext Error[0X8010001D] : The smart card resource manager is "
                   "not running.",
                   readSignCert());

    // The constructor does not throw here; the failure shows in the error text, the count and the
    // refused connection.
    SmartCard card;
    EXPECT_EQ(lastError(card), "SmartCard 초기화 실패");
    EXPECT_EQ(card.getReadercount(), 0);
    ByteArray reader(test::PracticeCard::kReader);
    EXPECT_FALSE(card.cardConnect(reader));
}

TEST(CardService, AServiceWithoutReadersIsItsOwnError) {
    test::PracticeCard service(test::PracticeCard::Reader::None);
    EXPECT_FAILURE(DeviceErrorException, 7506,
                   "connectCard Error[0X1] : 연결된 IC카드 리더가 없습니다.", readSignCert());
    // With a service but no reader the constructor itself throws.
    EXPECT_FAILURE(PKIException, 7501, "No reader found\n", SmartCard());
    ByteArray reader;
    EXPECT_FALSE(SaveTokenUtil::checkConnect(kPin, &reader));
}

TEST(CardService, AReaderWithoutACardIsItsOwnError) {
    test::PracticeCard card;
    card.command("remove");
    EXPECT_FAILURE(DeviceErrorException, 7508,
                   "SCardConnect Error[0X8010000C] : The operation requires a smart card, but no "
                   "smart card is currently in the device.",
                   readSignCert());

    SmartCard smartCard;
    // The reader stays listed without its card, so the refusal below is about the card and not the
    // reader's name.
    ASSERT_GE(smartCard.getReadercount(), 1);
    ByteArray reader(test::PracticeCard::kReader);
    EXPECT_FALSE(smartCard.cardConnect(reader));
    EXPECT_EQ(lastError(smartCard),
              "The operation requires a smart card but no smart card is currently in the device.");
}

}  // namespace
