// What the cipher exports do beyond the standards: counters, padding, key options and refusals.
#include <thread>

#include "tests/cryptomodule/cipher_calls.h"
#include "tests/support/files.h"

namespace test {
namespace {

using CipherRules = NonApprovedTest;

// Encrypting zeros in counter mode yields the key stream, which is the encryption of the counter
// blocks themselves. It must therefore equal the ECB encryption of the starting counter followed
// by the expected next one. SEED, AES and Blowfish turn a final ffff into 0000 and leave the bytes
// before it alone, while ARIA and the DES ciphers carry on, from 1111ffff to 11120000.
TEST_F(CipherRules, EachCipherStepsItsCounterItsOwnWay) {
    const struct {
        BlockFunction function;
        const char* vector;
        const char* nextCounter;
    } rows[] = {
        {SEED, "111111111111111111111111111100ff", "11111111111111111111111111110100"},
        {SEED, "1111111111111111111111111111ffff", "11111111111111111111111111110000"},
        {AES, "1111111111111111111111111111ffff", "11111111111111111111111111110000"},
        {BLOWFISH, "111111111111ffff2222222222222222", "1111111111110000"},
        {ARIA, "1111111111111111111111111111ffff", "11111111111111111111111111120000"},
        {ARIA, "ffffffffffffffffffffffffffffffff", "00000000000000000000000000000000"},
        {DES, "ffffffffffffffff", "0000000000000000"},
        {TDES, "111111111111ffff", "1111111111120000"},
    };
    for (const auto& row : rows) {
        Keying keying = {noise(24), hex(row.vector)};
        const Bytes next = hex(row.nextCounter);
        // The vector is cut to the length of the counter because Blowfish takes a 16-byte vector
        // but counts in its first 8 bytes.
        const Bytes counters = join(slice(keying.vector, 0, next.size()), next);
        EXPECT_EQ(keying.raw(row.function, Bytes(counters.size()), kEncrypt | CRYPT_MODE_CTR),
                  keying.raw(row.function, counters, kEncrypt | CRYPT_MODE_ECB))
            << row.vector;
        // Encryption in counter mode must not write the stepped counter back to the caller.
        EXPECT_EQ(keying.vector, hex(row.vector));
    }
}

TEST_F(CipherRules, OnlyAesCounterDecryptionAdvancesTheCallersVector) {
    Keying keying = {noise(16), Bytes(16)};
    // These two calls share one zero vector with the call below, so they must leave it untouched
    // for the last expectation to hold.
    keying.raw(SEED, noise(48), kDecrypt | CRYPT_MODE_CTR);
    keying.raw(AES, noise(48), kDecrypt | CRYPT_MODE_CBC);
    EXPECT_EQ(keying.vector, Bytes(16));
    // 48 bytes are three blocks, so the counter goes from 0 to 3.
    keying.raw(AES, noise(48), kDecrypt | CRYPT_MODE_CTR);
    EXPECT_EQ(keying.vector, join(Bytes(15), hex("03")));
}

// Code 0 means that the padding was removed, 127 that it was malformed. Even then the length is
// cut: the ending 0507 claims seven bytes, which leaves 32 - 7 = 25. A last byte of 0x21 claims 33
// of 32 bytes and a last byte of 0 claims none, so both leave 32.
TEST_F(CipherRules, OnlyAWellFormedPaddingIsRemoved) {
    // Two blocks of 16 bytes; a bad padding is cut where its last byte says, within the blocks.
    const struct {
        Bytes ending;
        ReturnCode code;
        uint32_t length;
    } rows[] = {
        {hex("0501"), 0, 31},
        {hex("050202"), 0, 30},
        {Bytes(16, 16), 0, 16},
        {hex("0507"), 127, 25},    // a last byte changed
        {hex("0000"), 127, 32},    // no padding at all
        {hex("050303"), 127, 29},  // bytes that disagree
        {Bytes(17, 17), 127, 15},  // longer than a block
        {Bytes(32, 32), 127, 0},   // both blocks
        {hex("2121"), 127, 32},    // longer than the data
        {join(Bytes(15, 16), hex("0f")), 127, 17},
    };
    Keying keying = {noise(16)};
    for (const auto& row : rows) {
        const Bytes blocks = join(Bytes(32 - row.ending.size(), 'x'), row.ending);
        SCOPED_TRACE(platform::toHex(row.ending));
        // The record is changed in place: unpadding only shortens its length.
        Input direct(blocks);
        EXPECT_EQ(Unpadding128(direct, 2), row.code);
        EXPECT_EQ(direct->length, row.length);

        // raw() encrypts without adding padding, so the malformed ending reaches the dispatcher as
        // it stands. The shortened plaintext is handed out even with code 127, so a caller has to
        // look at the code.
        Output out;
        EXPECT_EQ(
            keying.dispatch(CRYPT_CIPHER_SEED, out, keying.raw(SEED, blocks, kEncrypt), kDecrypt),
            row.code);
        EXPECT_EQ(out.bytes(), slice(blocks, 0, row.length));
    }
    // With no blocks at all there is no padding to find, which counts as malformed.
    EXPECT_EQ(Unpadding128(Input("x"), 0), 127);

    // Blocks of 8 bytes, for triple DES and RC2.
    Keying tdes = {noise(24), noise(8, 1)};
    // Eight bytes of 0a claim ten of the sixteen bytes. That fits into the data but is longer than
    // a block of 8, so it is refused.
    for (const auto& [ending, code] : {std::pair(Bytes(8, 8), 0),
                                       {Bytes(9, 9), 127},
                                       {hex("0a0a0a0a0a0a0a0a"), 127},
                                       {hex("0703"), 127}}) {
        SCOPED_TRACE(platform::toHex(ending));
        const Bytes blocks = join(Bytes(16 - ending.size(), 'x'), ending);
        Output out;
        EXPECT_EQ(
            tdes.dispatch(CRYPT_CIPHER_TDES, out, tdes.raw(TDES, blocks, kEncrypt | CRYPT_MODE_CBC),
                          kDecrypt | CRYPT_MODE_CBC),
            code);

        // RC2 uses the first 16 bytes of the same key, and its vector is still the original one
        // because triple DES does not change it. Encrypting whole blocks here again carries the
        // bad ending through to the decryption.
        Output rc2(blocks.size());
        ASSERT_EQ(ARCTWO_CBC(rc2, tdes.key.data(), 16, 128, Input(blocks), Input(tdes.vector), 1),
                  CRYPT_OK);
        Output opened;
        EXPECT_EQ(
            SymmDecARCTWO(opened, Input(rc2.bytes()), tdes.key.data(), 16, 128, Input(tdes.vector)),
            code);
    }
}

// The 32 bytes are encrypted with a full block of padding, sixteen bytes of 0x10. Decrypting under
// the number 0x30011 uses the same cipher but returns all 48 bytes, padding included. For
// encryption the dispatcher refuses this number with 120.
TEST_F(CipherRules, CipherNumberWithLowBitsDecryptsWithoutUnpadding) {
    Keying keying = {noise(16), noise(16, 1)};
    const Bytes ciphertext = keying.padded(CRYPT_CIPHER_SEED, noise(32), 0x11);
    EXPECT_EQ(keying.padded(0x30011, ciphertext, 0x21), join(noise(32), Bytes(16, 0x10)));
}

TEST_F(CipherRules, TripleDesOptionsChooseTheKeys) {
    const Bytes key = noise(24);
    const auto encrypt = [](const Bytes& bytes, TDESKeyOption option) {
        return Keying{bytes, {}, &option}.raw(TDES, noise(16), kEncrypt);
    };
    // With one key, triple DES must give what single DES gives. DES is handed all 24 bytes here
    // but uses only the first 8.
    EXPECT_EQ(encrypt(key, CRYPT_TDES_ONE_KEY), Keying{key}.raw(DES, noise(16), kEncrypt));
    // With two keys the first one serves again as the third, so 16 bytes K1 K2 must act like the
    // 24 bytes K1 K2 K1.
    EXPECT_EQ(encrypt(slice(key, 0, 16), CRYPT_TDES_TWO_KEYS),
              Keying{join(slice(key, 0, 16), slice(key, 0, 8))}.raw(TDES, noise(16), kEncrypt));

    // In these rows a key of fewer than 8 bytes gives 125 whatever the option, and the longer ones
    // give 126.
    for (const auto& [option, size, code] : {std::tuple<TDESKeyOption, size_t, int>(0, 7, 125),
                                             {1, 0, 125},
                                             {1, 8, 126},
                                             {2, 16, 126},
                                             {3, 32, 126}}) {
        Keying keying = {noise(size), {}, &option};
        EXPECT_EQ(keying.call(TDES, Output(8), noise(8), kEncrypt), code) << int{option};
    }
}

// Equal ciphertexts prove that the bytes after the first "used" ones have no effect: a SEED key of
// 17 bytes encrypts like its first 16. AES instead refuses such a length, both between two valid
// sizes and above the largest.
TEST_F(CipherRules, LongKeysAreCutWhereAesRefusesThem) {
    const struct {
        BlockFunction function;
        size_t size;
        size_t used;
    } rows[] = {
        {DES, 9, 8},    {DES, 16, 8},   {TDES, 25, 24}, {TDES, 32, 24}, {SEED, 17, 16},
        {SEED, 32, 16}, {ARIA, 33, 32}, {ARIA, 40, 32}, {ARIA, 64, 32},
    };
    for (const auto& row : rows) {
        const Bytes key = noise(row.size);
        EXPECT_EQ(Keying{key}.raw(row.function, noise(16), kEncrypt),
                  Keying{slice(key, 0, row.used)}.raw(row.function, noise(16), kEncrypt))
            << row.size;
    }
    for (const size_t size : {17, 33, 64}) {
        Keying keying = {noise(size)};
        EXPECT_EQ(keying.call(AES, Output(16), noise(16), kEncrypt), CRYPT_ERR_KEY_LENGTH) << size;
    }
}

// In CBC mode zeros are added up to the next whole block, and a full block when the data already
// ends on one, so 8 bytes become 16. Decryption strips the trailing zeros, including those of the
// plaintext, so such data does not survive the round trip.
TEST_F(CipherRules, BlowfishPadsWithZerosInCbcAndNotAtAllElsewhere) {
    // Blowfish wants a 16-byte vector although its blocks have 8 bytes; one of 8 bytes is refused
    // with 128.
    Keying keying = {noise(5), noise(16)};
    const auto roundTrip = [&](const Bytes& plaintext, uint32_t mode, size_t encryptedSize) {
        const Bytes ciphertext = keying.padded(CRYPT_CIPHER_BLOWFISH, plaintext, kEncrypt | mode);
        EXPECT_EQ(ciphertext.size(), encryptedSize);
        return keying.padded(CRYPT_CIPHER_BLOWFISH, ciphertext, kDecrypt | mode);
    };
    EXPECT_EQ(roundTrip(hex("0100000200000000"), CRYPT_MODE_CBC, 16), hex("01000002"));
    // Stripping stops at the first byte, so a plaintext of three zeros comes back as one zero and
    // not as nothing.
    EXPECT_EQ(roundTrip(hex("000000"), CRYPT_MODE_CBC, 8), hex("00"));
    EXPECT_EQ(roundTrip(noise(16), CRYPT_MODE_ECB, 16), noise(16));
    for (const uint32_t mode : {CRYPT_MODE_OFB, CRYPT_MODE_CFB, CRYPT_MODE_CTR}) {
        EXPECT_EQ(roundTrip(noise(13), mode, 13), noise(13));
    }
}

// An input that does not end on a block boundary is handled differently by each cipher. With
// operation 0x11, 5 bytes give a whole block from SEED but nothing from AES, and 40 bytes give 32
// from SEED but 40 from ARIA.
TEST_F(CipherRules, PartialBlocksGiveEachCiphersOutputLength) {
    const struct {
        BlockFunction function;
        uint32_t operation;
        size_t inSize;
        size_t outSize;
    } rows[] = {
        {SEED, 0x11, 5, 16}, {SEED, 0x11, 40, 32}, {SEED, 0x22, 40, 32},     {SEED, 0x21, 40, 40},
        {AES, 0x11, 5, 0},   {AES, 0x21, 40, 32},  {AES, 0x24, 40, 40},      {ARIA, 0x11, 40, 40},
        {ARIA, 0x19, 5, 5},  {DES, 0x10, 12, 12},  {BLOWFISH, 0x11, 12, 12},
    };
    for (const auto& row : rows) {
        const Bytes out =
            Keying{noise(16), noise(16)}.raw(row.function, noise(row.inSize), row.operation);
        EXPECT_EQ(out.size(), row.outSize) << &row - rows;
        // The reported length must be backed by bytes that were really written. A few may equal
        // the marker by chance, hence the limit of fewer than three.
        EXPECT_LT(std::ranges::count(out, Output::kUnwritten), 3) << &row - rows;
    }
}

// Rows with several faults fix the order of the checks. SEED with a bad key, vector and operation
// reports the key (125), then the vector (128) once the key is right, and the operation (121)
// last. ARIA looks at the vector before the key, so 15 bytes of each give 128.
TEST_F(CipherRules, BlockCiphersReportTheFirstFaultAndWriteNothing) {
    const struct {
        BlockFunction function;
        size_t keySize;
        size_t vectorSize;
        uint32_t operation;
        size_t inSize;
        ReturnCode code;
    } rows[] = {
        {SEED, 15, 15, 0x1A, 16, 125},   {SEED, 16, 15, 0x1A, 16, 128},
        {SEED, 16, 0, 0x11, 16, 128},    {SEED, 16, 16, 0x1A, 16, 121},
        {SEED, 16, 16, 0x31, 16, 121},   {SEED, 16, 16, 0x111, 16, 121},
        {SEED, 16, 16, 0x21, 15, 124},   {AES, 16, 16, 0x21, 15, 124},
        {AES, 17, 16, 0x11, 16, 125},    {AES, 16, 16, 0x16, 16, 121},
        {ARIA, 15, 15, 0x11, 16, 128},   {ARIA, 31, 16, 0x11, 16, 125},
        {ARIA, 16, 16, 0x15, 16, 121},   {DES, 7, 8, 0x11, 8, 125},
        {DES, 8, 16, 0x11, 8, 128},      {TDES, 16, 8, 0x11, 8, 125},
        {BLOWFISH, 0, 16, 0x11, 8, 125}, {BLOWFISH, 8, 8, 0x11, 8, 128},
    };
    for (const auto& row : rows) {
        Keying keying = {noise(row.keySize), noise(row.vectorSize)};
        Output out(16);
        // The length is set beforehand so that bytes() covers the whole buffer after a refusal.
        // The comparison then shows that neither the length nor a single byte was changed.
        out->length = 16;
        EXPECT_EQ(keying.call(row.function, out, noise(row.inSize), row.operation), row.code)
            << &row - rows;
        EXPECT_EQ(out.bytes(), Bytes(16, Output::kUnwritten)) << &row - rows;
    }
    // A length without data is refused with 122, for the input as well as for the key.
    const _KOctetString missing = {16, nullptr};
    EXPECT_EQ(SEED(Output(16), &missing, Input(""), kEncrypt, nullptr), 122);
    EXPECT_EQ(SEED(Output(16), Input(noise(16)), &missing, kEncrypt, nullptr), 122);
    // A missing vector record gives the same code as a vector of the wrong size.
    EXPECT_EQ(SEED(Output(16), Input(noise(16)), Input(noise(16)), 0x11, nullptr), 128);
}

// The first two rows have an empty key as well as an empty input, and the input is reported first:
// 123 when encrypting, 124 when decrypting.
TEST_F(CipherRules, FailingDispatchersLeaveNoBuffer) {
    const struct {
        AlgorithmID cipher;
        size_t keySize;
        uint32_t operation;
        size_t inSize;
        ReturnCode code;
    } rows[] = {
        {CRYPT_CIPHER_SEED, 0, 0x10, 0, 123},     {CRYPT_CIPHER_SEED, 0, 0x20, 0, 124},
        {CRYPT_CIPHER_TDES, 16, 0x10, 8, 125},    {CRYPT_CIPHER_AES, 20, 0x10, 1, 125},
        {CRYPT_CIPHER_ARCFOUR, 16, 0x20, 8, 120}, {0x30011, 16, 0x10, 8, 120},
        {CRYPT_CIPHER_ARIA, 16, 0x21, 16, 128},   {CRYPT_CIPHER_BLOWFISH, 16, 0x10, 13, 123},
    };
    // The option does not help the dispatcher's triple DES: 16 bytes are refused with 125 here,
    // while the block function itself accepts them with two keys.
    const TDESKeyOption twoKeys = CRYPT_TDES_TWO_KEYS;
    Output out;
    for (const auto& row : rows) {
        Keying keying = {noise(row.keySize), {}, &twoKeys};
        EXPECT_EQ(keying.dispatch(row.cipher, out, noise(row.inSize), row.operation), row.code)
            << &row - rows;
    }
    const uint8_t key = 1;
    // The stream functions also judge the input before the key: with both empty the code is 123,
    // and with only the key empty it is 125.
    EXPECT_EQ(SymmEncStream(out, Input(""), Input(""), 0), 123);
    EXPECT_EQ(SymmDecStream(out, Input("x"), Input(""), 0), 125);
    EXPECT_EQ(SymmEncStream(out, Input("x"), Input("k"), CRYPT_CIPHER_SEED), 120);
    EXPECT_EQ(SymmDecARCTWO(out, Input(""), &key, 1, 8, Input(noise(8))), 123);
    EXPECT_EQ(SymmDecARCTWO(out, Input(noise(8)), &key, 0, 8, Input(noise(8))), 125);
    EXPECT_EQ(SymmEncARCTWO(out, Input("x"), &key, 1, 8, Input(noise(7))), 128);
    EXPECT_EQ(out->data, nullptr);
}

// Each thread repeats one encryption under its own key. If the module kept an expanded key in
// shared storage, another thread's key would change the ciphertext.
TEST_F(CipherRules, ThreadsShareNoKeySchedule) {
    const Bytes plaintext = noise(4096);
    // Declared after the plaintext, the threads are joined before it is destroyed, so they may
    // hold it by reference.
    std::vector<std::jthread> threads;
    for (uint64_t i = 0; i < 4; ++i) {
        Keying keying = {noise(16, i)};
        // The expected ciphertext is worked out on the main thread before the new thread starts.
        // The thread has its own copy of the keying, and the lambda is mutable because raw() is
        // not const.
        threads.emplace_back(
            [&plaintext, keying, expected = keying.raw(BLOWFISH, plaintext, kEncrypt)]() mutable {
                for (int repeat = 0; repeat < 100; ++repeat) {
                    ASSERT_EQ(keying.raw(BLOWFISH, plaintext, kEncrypt), expected);
                }
            });
    }
}

}  // namespace
}  // namespace test
