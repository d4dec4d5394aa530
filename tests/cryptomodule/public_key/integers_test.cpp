/*
 * Checks the long integer type, held as a sign and 32-bit words, in sums, modular differences and
 * conversions to and from bytes and decimal text. Results are compared with OpenSSL or known
 * values, and the last test feeds in what must be refused.
 */
#include <gtest/gtest.h>

#include "tests/cryptomodule/public_key/support.h"

namespace test {
namespace {

// 2048 hexadecimal digits are 8192 bits or 256 words, the most an integer can hold.
const std::string kLargest(2048, 'F');

TEST(Integers, AdditionAndModularSubtractionHonourSigns) {
    _KLongInteger out;
    // Digits are hexadecimal. FFFFFFFFFFFFFFFF + 1 carries into a third word, and
    // -10000000000000000 + 1 gives one back.
    for (const char* a : {"0", "5", "-5", "FFFFFFFFFFFFFFFF", "-10000000000000000"}) {
        for (const char* b : {"0", "1", "5", "-7"}) {
            const _KLongInteger first = number(a);
            const _KLongInteger second = number(b);
            const _KLongInteger modulus = number("64");
            const _KLongInteger total = sum(first, second);
            ASSERT_EQ(LIAdd(&out, &first, &second), CRYPT_OK);
            EXPECT_EQ(hexOf(out), hexOf(total));
            EXPECT_EQ(out.length, total.length);

            const Bn expected(BN_new());
            // The difference is brought into 0 to 99, as the modulus is 0x64: -5 - 1 = -6 becomes
            // 94.
            BN_mod_sub(expected.get(), bn(first).get(), bn(second).get(), bn(modulus).get(),
                       bnContext());
            ASSERT_EQ(MODSub(&out, &first, &second, &modulus), CRYPT_OK);
            EXPECT_EQ(hexOf(out), hexOf(number(expected.get())));
        }
    }
}

TEST(Integers, ConversionsKeepZeroTopWordsUntilTheBitsAreCounted) {
    _KLongInteger value;
    // Five bytes need two words, and the top one is 0; writing them out gives 8 bytes, not 5.
    ASSERT_EQ(OctetString2IP(&value, Input(Bytes{0, 1, 2, 3, 4})), CRYPT_OK);
    Output out(256);
    ASSERT_EQ(I2OctetStringP(out, &value), CRYPT_OK);
    EXPECT_EQ(out.bytes(), (Bytes{0, 0, 0, 0, 1, 2, 3, 4}));

    Bytes again(8);
    ASSERT_EQ(StringtoLI(&value, out.bytes().data(), 8), CRYPT_OK);
    ASSERT_EQ(LItoString(again.data(), &value), CRYPT_OK);
    EXPECT_EQ(again, out.bytes());
    // 01020304 has 24 + 1 bits. Counting them also drops the zero word from value, so it comes
    // after the round trip.
    EXPECT_EQ(kBitLength(&value), 25U);
    EXPECT_EQ(value.length, 1);
}

TEST(Integers, DecimalTextAgreesWithOpenSsl) {
    for (const std::string& hex : {std::string("0"), std::string("0100000000"), kLargest}) {
        _KLongInteger value = number(hex);
        char* expected = BN_bn2dec(bn(value).get());
        // 2^8192 - 1 has 2467 decimal digits, and the terminator takes one more.
        char text[2468];
        EXPECT_EQ(kLIHexLIToDecStr(text, &value), CRYPT_OK);
        EXPECT_STREQ(text, expected);
        EXPECT_EQ(kLIDecStrToHexLI(&value, expected), CRYPT_OK);
        EXPECT_EQ(hexOf(value), hex);
        OPENSSL_free(expected);
    }
}

TEST(Integers, WhatDoesNotFitIsRefused) {
    _KLongInteger out;
    const _KLongInteger largest = number(kLargest);
    const _KLongInteger negative = number("-1");
    const _KLongInteger zero{};
    _KLongInteger overlong{};
    overlong.length = 257;
    EXPECT_EQ(MODSub(&out, &largest, &zero, &negative), CRYPT_ERR_NEGATIVE);
    // Several of these lie just past a limit: 257 words, 1025 bytes where 1024 fit, 5 bytes that
    // are not whole words. The 2467 nines have as many digits as the largest value but exceed it.
    for (const ReturnCode code : {
             LIAdd(&out, &largest, &largest),
             LIAdd(&out, &overlong, &zero),
             MODSub(&out, &largest, &zero, &zero),
             OctetString2IP(&out, Input(Bytes(1025))),
             OctetString2IP(&out, nullptr),
             I2OctetStringP(nullptr, &zero),
             StringtoLI(&out, Bytes(5).data(), 5),
             kLIDecStrToHexLI(&out, ""),
             kLIDecStrToHexLI(&out, "12a"),
             kLIDecStrToHexLI(&out, std::string(2467, '9').c_str()),
         }) {
        EXPECT_EQ(code, CRYPT_ERR_INVALID_PARAMETER);
    }
}

}  // namespace
}  // namespace test
