#include <gmock/gmock.h>

#include <cstdlib>

#include "pkitoolkit/src/pkcs/card/save_token.h"
#include "tests/pkitoolkit/expect_failure.h"
#include "tests/support/temp_home.h"

namespace {

// Without a PC/SC service nothing reaches a card, and the caller learns why.
TEST(CardService, AMissingServiceIsItsOwnError) {
    const test::TempFolder folder;
    setenv("PCSCLITE_CSOCK_NAME", (folder.path() / "pcscd.comm").c_str(), 1);
    QMPKI::SaveToken token;
    ByteArray out;
    EXPECT_FAILURE(DeviceErrorException, 7504, "SCardEstablishContext Error[0X8010001D]",
                   token.read(QMPKI::TOKEN_SIGN_CERT, ByteArray("12345678"), &out));
}

}  // namespace
