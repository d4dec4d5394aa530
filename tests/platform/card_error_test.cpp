#include "platform/card/card_error.h"

#include <gtest/gtest.h>

#include "platform/code_page.h"

namespace {

using platform::card::CardError;

// A PC/SC result is named in the step's text; one without a text of its own says so.
TEST(CardError, AServiceResultIsNamedByItsText) {
    EXPECT_STREQ(CardError::fromService("SCardTransmit", 0x80100003).what(),
                 "SCardTransmit Error[0X80100003] : The supplied handle was invalid.");
    EXPECT_STREQ(CardError::fromService("SCardStatus", 0x8010001F).what(),
                 ("SCardStatus Error[0X8010001F] : " + "알수없는 WSCARD 오류입니다."_ko).c_str());
}

// A status word reads as its class of fault and, where the class has a table, the fault itself.
TEST(CardError, AStatusWordIsNamedByItsClassAndFault) {
    const std::pair<uint16_t, const std::string&> rows[] = {
        {0x6283, "Invalid 파일 선택"_ko},
        {0x6882, "CLA 기능 지원하지 않음(Secure Messaging 지원 않음)"_ko},
        {0x6983, "허가되지 않은 명령어(인증방법 봉쇄)"_ko},
        {0x6A82, "P1 P2 파라미터 오류(발견되지 않는 파일)"_ko},
        {0x6A89, "P1 P2 파라미터 오류()"_ko},
        {0x6285, ""_ko},
    };
    for (const auto& [status, text] : rows) {
        const CardError error = CardError::fromStatusWord(status);
        EXPECT_EQ(error.what(), text) << std::hex << status;
        EXPECT_EQ(error.code(), status);
    }
}

}  // namespace
