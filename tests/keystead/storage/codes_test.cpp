#include "keystead/storage/storage_codes.h"

#include <gtest/gtest.h>

#include "platform/code_page.h"

namespace {

// The texts are those that pages have always been shown, in CP949; a code without a text has an
// empty one.
TEST(StorageCodes, EachCodeHasItsTextAndOthersNone) {
    const std::pair<int, const std::string&> rows[] = {
        {9000, "보안모듈 초기화실패"_ko},
        {9502, "인증서 암호가 맞지않습니다."_ko},
        {9535,
         "PKCS11저장매체에 인증서를 자장할 공간이 없습니다. 기존 인증서를 삭제후에 다시 작업하십시오."_ko},
    };
    for (const auto& [code, text] : rows) {
        EXPECT_EQ(keystead::storage::textOf(code), text) << code;
    }
    EXPECT_EQ(keystead::storage::textOf(0), "");
    EXPECT_EQ(keystead::storage::textOf(9024), "");
    EXPECT_EQ(keystead::storage::textOf(1002), "");
}

}  // namespace
