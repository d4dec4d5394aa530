// Counts that a caller passes beside a record, or inside one, never reach past the record.
// Records live on the heap at their exact size, so that valgrind sees any read beyond them.
#include <climits>
#include <functional>
#include <memory>

#include "tests/cryptomodule/records.h"

namespace test {
namespace {

using RecordBounds = NonApprovedTest;

// Fills the whole array whatever length says. A length of CRYPT_LI_WORDS + 1 thus claims one word
// more than exists, and a call that believed it would read past the heap block.
std::unique_ptr<_KLongInteger> integerOf(uint16_t length) {
    auto record = std::make_unique<_KLongInteger>();
    std::fill_n(record->data, CRYPT_LI_WORDS, 0x01020304U);
    record->length = length;
    return record;
}

TEST_F(RecordBounds, UnpaddingMoreBlocksThanTheRecordHoldsIsAPaddingFault) {
    // A block is 16 bytes, and the blocks may cover less than the record but not more. With 33
    // bytes, 2 blocks end at byte 32, whose value 1 strips one byte and leaves 31; with 31 bytes
    // they do not fit, and the length stays. INT32_MAX blocks would wrap in a 32-bit byte count.
    const struct {
        size_t size;
        int32_t blocks;
        ReturnCode code;
        uint32_t length;
    } rows[] = {
        {16, 2, CRYPT_ERR_PADDING, 16}, {16, INT32_MAX, CRYPT_ERR_PADDING, 16},
        {31, 2, CRYPT_ERR_PADDING, 31}, {16, -1, CRYPT_ERR_PADDING, 16},
        {32, 2, CRYPT_OK, 31},          {33, 2, CRYPT_OK, 31},
        {32, 1, CRYPT_OK, 15},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.size << " bytes, " << row.blocks << " blocks");
        // Every byte is 1, which is valid padding wherever a block ends, so the refusals come from
        // the block count alone.
        Input record(Bytes(row.size, 1));
        EXPECT_EQ(Unpadding128(record, row.blocks), row.code);
        EXPECT_EQ(record->length, row.length);
        EXPECT_EQ(record.bytes(), Bytes(row.length, 1));
    }
}

TEST_F(RecordBounds, CountsOutsideTheirRecordsAreInvalidParameters) {
    const auto wide = integerOf(CRYPT_LI_WORDS + 1);
    const auto one = integerOf(1);
    const auto out = std::make_unique<_KLongInteger>();
    // Exactly CRYPT_KEY_SLOTS entries, so writing one more would leave the allocation, where
    // valgrind sees it.
    const auto values = std::make_unique<_KLongInteger[]>(CRYPT_KEY_SLOTS);
    const auto dsaPub = std::make_unique<_KeyDSAPub>();
    const auto dsaPrv = std::make_unique<_KeyDSAPrv>();
    const auto kcdsaPub = std::make_unique<_KeyKCDSAPub>();
    const auto kcdsaPrv = std::make_unique<_KeyKCDSAPrv>();
    const Bytes words(sizeof out->data + 4, 1);
    Output bytes(sizeof out->data);
    // There is room for one output more than the limit, so it is the count that gets refused and
    // not a lack of memory.
    const auto outputs = std::make_unique<uint8_t[]>(20 * (CRYPT_KEY_SLOTS + 1));
    std::vector<_KOctetString> generated;
    for (int i = 0; i <= CRYPT_KEY_SLOTS; ++i) {
        generated.push_back({0, &outputs[20 * i]});
    }
    // The calls are kept as closures so that one loop can run them, discard what they print and
    // name the one that fails.
    const struct {
        const char* call;
        std::function<ReturnCode()> run;
    } rows[] = {
        {"LIAdd, a wider than a record", [&] { return LIAdd(out.get(), wide.get(), one.get()); }},
        {"I2OctetStringP", [&] { return I2OctetStringP(bytes, wide.get()); }},
        {"ShowLI", [&] { return ShowLI(wide.get()); }},
        {"StringtoLI, more bytes than words",
         [&] { return StringtoLI(out.get(), words.data(), static_cast<uint32_t>(words.size())); }},
        {"OctetString2IP, more bytes than words",
         [&] { return OctetString2IP(out.get(), Input(Bytes(sizeof out->data + 1, 1))); }},
        {"generateRandomLIBits", [&] { return generateRandomLIBits(out.get(), 32 * 257); }},
        {"generateRandomStringBits",
         [&] { return generateRandomStringBits(bytes->data, 8 * (sizeof out->data + 1)); }},
        {"SymmKeyGen", [&] { return SymmKeyGen(bytes, 65); }},
        {"PBKDF2", [&] { return PBKDF2(bytes, Input("pass"), Input("salt"), 1, 61); }},
        {"RNG_FIPS186", [&] { return RNG_FIPS186(generated.data(), CRYPT_KEY_SLOTS + 1); }},
        {"RNG_TTAS", [&] { return RNG_TTAS(values.get(), CRYPT_KEY_SLOTS + 1); }},
        {"PubkeyGenDSA",
         [&] { return PubkeyGenDSA(dsaPub.get(), dsaPrv.get(), 1024, CRYPT_KEY_SLOTS + 1); }},
        {"PubkeyGenKCDSA",
         [&] { return PubkeyGenKCDSA(kcdsaPub.get(), kcdsaPrv.get(), 2048, CRYPT_KEY_SLOTS + 1); }},
        {"PubKeyGenPair, DSA",
         [&] {
             return PubKeyGenPair(dsaPub.get(), dsaPrv.get(), 1024,
                                  CRYPT_SCHEME_DSA | CRYPT_OP_KEYGEN, 0, CRYPT_KEY_SLOTS + 1);
         }},
    };
    for (const auto& row : rows) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(row.run(), CRYPT_ERR_INVALID_PARAMETER) << row.call;
        // Must be fetched in every round, as GoogleTest allows only one capture of stdout at a
        // time; the text itself is dropped.
        testing::internal::GetCapturedStdout();
    }
    // This call returns a bit count and has no code to give, so an impossible length reads as 0
    // bits.
    EXPECT_EQ(kBitLength(wide.get()), 0U);
    // A row past the table reads as zeros.
    auto curve = std::make_unique<ECFpCurveParams>();
    // Not zero beforehand, so the 0 read below proves that the call wrote to the record.
    curve->bits = 1;
    // Rows count from 0, which makes CRYPT_PRIME_CURVES the first index past the end. Even then
    // the caller gets its own record back and not null.
    EXPECT_EQ(GetECFpCurveParams(curve.get(), CRYPT_PRIME_CURVES), curve.get());
    EXPECT_EQ(curve->bits, 0U);
    EXPECT_EQ(curve->p.length, 0);
}

}  // namespace
}  // namespace test
