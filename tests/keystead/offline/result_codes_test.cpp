#include "keystead/cltk/result_codes.h"

#include <gtest/gtest.h>

#include "platform/code_page.h"

namespace {

// The texts are those that callers have always been shown, in CP949; a code without a text has
// an empty one.
TEST(ResultCodes, EachCodeHasItsTextAndOthersNone) {
    const std::pair<int, const std::string&> rows[] = {
        {1002, "메모리를 할당하는데 실패하였습니다."_ko},
        {2004, "개인키 비밀번호를 확인하세요."_ko},
        {2500, "\"%s\" 위치의 파일을 읽는데 실패하였습니다."_ko},
        {8509, "시점확인 서버의 인증서가 없습니다."_ko},
    };
    for (const auto& [code, text] : rows) {
        EXPECT_EQ(keystead::cltk::standardText(code), text) << code;
    }
    EXPECT_EQ(keystead::cltk::standardText(0), "");
    EXPECT_EQ(keystead::cltk::standardText(1001), "");
    EXPECT_EQ(keystead::cltk::standardText(-1), "");
}

}  // namespace
