/*
 * Tests the module's random number calls, its seeded generators and its key derivations. The
 * getrandom defined here replaces the C library's, and a global switch decides whether it works,
 * fails or delivers single bytes between interruptions; tests set the switch and the Random
 * fixture puts it back. Seeded generators and derivations are compared with known values,
 * self-seeding generators are searched for repeats, and further checks pin down limits, error
 * codes and what a refused call leaves in its output.
 */
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <set>

#include "tests/cryptomodule/cipher_calls.h"
#include "tests/support/files.h"

namespace {

enum class Kernel { Working, Failing, Stuttering } kernel = Kernel::Working;

}  // namespace

// Takes the place of the C library's, for the module too.
extern "C" __attribute__((visibility("default"))) ssize_t getrandom(void* buffer, size_t size,
                                                                    unsigned flags) {
    // Flips only while stuttering: the first such call fails with EINTR, the second succeeds, and
    // so on. A caller gets its bytes only if it retries after an interruption and asks again after
    // a short count.
    static bool interrupt = false;
    if (kernel == Kernel::Failing || (kernel == Kernel::Stuttering && (interrupt = !interrupt))) {
        errno = kernel == Kernel::Failing ? ENOSYS : EINTR;
        return -1;
    }
    // Goes straight to the system call, since calling getrandom by name would come back to this
    // function.
    return syscall(SYS_getrandom, buffer, kernel == Kernel::Stuttering ? 1 : size, flags);
}

namespace test {
namespace {

class Random : public NonApprovedTest {
protected:
    // The destructor runs even when an ASSERT leaves the test early, so a broken kernel does not
    // leak into the next test.
    ~Random() override { kernel = Kernel::Working; }
};

/// Output records of 20 bytes each.
struct Outputs {
    uint8_t buffers[10][20] = {};
    _KOctetString records[10];

    // The records point into this object's own buffers, so a copy of it would still write to the
    // original.
    Outputs() {
        for (size_t i = 0; i < std::size(records); ++i) {
            records[i] = {0, buffers[i]};
        }
    }

    // Reads as many bytes as the generator put in length; if it set none, the text is empty.
    std::string hexOf(size_t i) const { return platform::toHex({buffers[i], records[i].length}); }
};

const char kExampleXkey[] = "bd029bbe7f51960bcf9edb2b61f06f0feb5a38b6";

TEST_F(Random, IntegersHaveExactlyTheBitsAskedFor) {
    // A bit count can be refused with 122 and still produce a number. 40 bits fill 2 words with
    // the top bit at 40 - 32 - 1 = 7, and 8224 bits are cut to the 256 words of 8192.
    for (const auto& [bits, code, words, topBit] : {std::tuple(64, 0, 2, 31),
                                                    {40, 122, 2, 7},
                                                    {1, 122, 1, 0},
                                                    {8192, 0, 256, 31},
                                                    {8224, 122, 256, 31}}) {
        for (int repeat = 0; repeat < 20; ++repeat) {
            // Starts out negative and with length 9, so the checks below prove that the call sets
            // both.
            _KLongInteger value = {CRYPT_LI_NEGATIVE, 9, {}};
            ASSERT_EQ(generateRandomLIBits(&value, bits), code) << bits;
            ASSERT_EQ(value.length, words);
            ASSERT_EQ(value.sign, CRYPT_LI_POSITIVE);
            // A shift that leaves exactly 1 means that the top bit is set and that nothing lies
            // above it.
            ASSERT_EQ(value.data[words - 1] >> topBit, 1U) << bits;
        }
    }
    _KLongInteger value = {0, 9, {}};
    // Neither zero bytes nor a negative bit count changes the length, which is still 9 afterwards.
    // Zero bits, further down, do set it to 0.
    EXPECT_EQ(generateRandomLIBytes(&value, 0), 0);
    EXPECT_EQ(generateRandomLIBits(&value, -32), 122);
    EXPECT_EQ(value.length, 9);
    // As bits this is 2^32, which wraps to 0 in 32 bits, so it must be refused and not taken for
    // an empty request.
    EXPECT_EQ(generateRandomLIBytes(&value, 1 << 29), 122);
    EXPECT_EQ(generateRandomLIBits(&value, 0), 0);
    EXPECT_EQ(value.length, 0);
    // 33 bits need 2 words, and the second holds nothing but the top bit.
    EXPECT_EQ(generateRandomLIcontptrBits(value.data, 33), 2U);
    EXPECT_EQ(value.data[1], 1U);
}

TEST_F(Random, StringsAreFilledUpToTheLimitEvenWhenRefused) {
    kernel = Kernel::Stuttering;
    // 257 is one over the limit: the call reports 122 but has filled the first 256 bytes, and the
    // remaining 44 of the 300 stay zero.
    for (const auto& [size, code] : {std::pair(256, 0), {257, 122}}) {
        Bytes buffer(300);
        EXPECT_EQ(generateRandomStringBytes(buffer.data(), size), code);
        // 256 random bytes hold about 162 different values on average, so 100 leaves ample room
        // for chance yet fails a buffer that was filled only in part.
        EXPECT_GT(std::set(buffer.begin(), buffer.end()).size(), 100U);
        EXPECT_EQ(slice(buffer, 256, 44), Bytes(44));
    }
    Bytes two(2);
    EXPECT_EQ(generateRandomStringBits(two.data(), 12), 122);
    // Of 12 bits, 4 fall in the first byte, so the top one is its bit 3 and the shift leaves 1.
    EXPECT_EQ(two[0] >> 3, 1);
    EXPECT_EQ(generateRandomStringptrBits(two.data(), 9), 2U);
    EXPECT_EQ(generateRandomStringBytes(two.data(), -1), 122);
}

TEST_F(Random, NothingIsHandedOutWithoutTheKernel) {
    kernel = Kernel::Failing;
    uint8_t buffer[32];
    _KLongInteger value{};
    Output key;
    EXPECT_EQ(generateRandomStringBytes(buffer, 16), 202);
    EXPECT_EQ(generateRandomLIBits(&value, 64), 202);
    EXPECT_EQ(generateRandomStringptrBits(buffer, 64), 0U);
    EXPECT_EQ(generateRandomLIcontptrBits(value.data, 64), 0U);
    EXPECT_EQ(RNG_Init({32, buffer}), 202);
    EXPECT_EQ(RNG_GenSEED(buffer), 202);
    EXPECT_EQ(RNG_ANSI_X931_128({16, buffer}), 202);
    EXPECT_EQ(RNG_FIPS186(Outputs().records, 1), 202);
    EXPECT_EQ(SymmKeyGen(key, 16), 202);
    // A failed call leaves no buffer in the record.
    EXPECT_EQ(key->data, nullptr);
    // The failure shows in the module's status as well as in the return codes.
    EXPECT_EQ(GetPowerUpSelfTestStatus(), SELFTEST_ERROR);
}

TEST_F(Random, SelfSeedingGeneratorsNeverRepeat) {
    // One set collects the outputs of the generators over both rounds, so a value that repeats
    // within a call, between calls or between generators fails to insert.
    std::set<std::string> seen;
    for (int repeat = 0; repeat < 2; ++repeat) {
        for (const auto generate : {RNG_FIPS186, RNG_FIPS186_2000}) {
            Outputs outputs;
            ASSERT_EQ(generate(outputs.records, 10), CRYPT_OK);
            for (size_t i = 0; i < 10; ++i) {
                EXPECT_TRUE(seen.insert(outputs.hexOf(i)).second);
            }
            // The accepted counts run from 1 to 10, the number of records in Outputs.
            EXPECT_EQ(generate(outputs.records, 0), 122);
            EXPECT_EQ(generate(outputs.records, 11), 122);
        }
        for (const auto& [generate, size] :
             {std::pair(&RNG_Init, 32U), {RNG_ANSI_X931_64, 8}, {RNG_ANSI_X931_128, 16}}) {
            Bytes buffer(size);
            ASSERT_EQ(generate({size, buffer.data()}), CRYPT_OK);
            EXPECT_TRUE(seen.insert(platform::toHex(buffer)).second);
        }
        Output key;
        ASSERT_EQ(SymmKeyGen(key, 50), CRYPT_OK);
        ASSERT_EQ(key->length, 50U);
        // Takes the last 10 of the 50 bytes: a tail left as zeros would turn up again in the
        // second round.
        EXPECT_TRUE(seen.insert(platform::toHex(slice(key.bytes(), 40, 10))).second);
    }
    EXPECT_EQ(SymmKeyGen(Output(), 0), 122);
    EXPECT_EQ(SymmKeyGen(Output(), 65), 122);
}

// The first value is x of the standard's DSA example. The others here, and those of the derivations
// below, were worked out in Python over OpenSSL's SHA-1 compression function.
TEST_F(Random, Fips186CarriesXkeyFromOutputToOutput) {
    Bytes zeros(20);
    Bytes longSeed = hex("0102030405060708090a0b0c0d0e0f101112131415161718");
    const _KOctetString seeds[] = {
        {20, zeros.data()}, {24, longSeed.data()}, {24, longSeed.data()}};
    Input xkey(hex(kExampleXkey));
    Outputs outputs;
    ASSERT_EQ(PRN_FIPS186_2_v2000(outputs.records, xkey, seeds, 3, nullptr), CRYPT_OK);
    EXPECT_EQ(outputs.hexOf(0), "2070b3223dba372fde1c0ffc7b2e3b498b260614");
    // The third value depends on the XKEY that the two steps before it left behind, so it also
    // covers the second, which is not compared.
    EXPECT_EQ(outputs.hexOf(2), "bfc91b534df8823fd3e7abdbcef87985b2638a27");
    ASSERT_EQ(PRN_FIPS186_2_v2001(outputs.records, xkey, seeds, 3, nullptr), CRYPT_OK);
    EXPECT_EQ(outputs.hexOf(0), "a309a975795a03f45202b25acb0df2c5aba74d6b");
    EXPECT_EQ(outputs.hexOf(2), "67f1a98f828b11e3c995d9435eee5d31a9539c5b");

    ASSERT_EQ(
        PRN_FIPS186_2_v2001(outputs.records, xkey, seeds, 1, Input(hex("fffffffffffffffffffd"))),
        CRYPT_OK);
    // The modulus has 10 bytes and the output is stored in whole 4-byte words, hence 12 bytes with
    // two leading zeros. The 8 bytes after them still held the previous output and must have been
    // cleared.
    EXPECT_EQ(outputs.records[0].length, 12U);
    EXPECT_EQ(platform::toHex(outputs.buffers[0]), "0000c480118dd09f9e8b24fb0000000000000000");
}

TEST_F(Random, Fips186RefusesBadSeedsAndRepeatedOutputs) {
    Input xkey(hex(kExampleXkey));
    Bytes zeros(20);
    const _KOctetString seeds[] = {{20, zeros.data()}, {20, zeros.data()}};
    Outputs outputs;
    // The same record serves as XKEY and as seed, which is refused.
    EXPECT_EQ(PRN_FIPS186_2_v2001(outputs.records, xkey, xkey, 1, nullptr), 122);
    EXPECT_EQ(PRN_FIPS186_2_v2001(outputs.records, xkey, seeds, 0, nullptr), 122);
    EXPECT_EQ(PRN_FIPS186_2_v2001(outputs.records, xkey, seeds, 1, Input(hex("00"))), 122);
    EXPECT_EQ(PRN_FIPS186_2_v2001(outputs.records, xkey, seeds, 1, Input(Bytes(21, 0xFF))), 122);

    // Modulo 1 every output is 0. A single one has nothing to repeat and passes; of two, the
    // second equals the first, which counts as a generator fault and puts the module in the error
    // state. That is why the pair comes last.
    Input one(hex("01"));
    EXPECT_EQ(PRN_FIPS186_2_v2001(outputs.records, xkey, seeds, 1, one), 0);
    EXPECT_EQ(GetPowerUpSelfTestStatus(), SELFTEST_PASSED);
    EXPECT_EQ(PRN_FIPS186_2_v2001(outputs.records, xkey, seeds, 2, one), 202);
    EXPECT_EQ(GetPowerUpSelfTestStatus(), SELFTEST_ERROR);
}

// The first case for AES-128 of NIST's validation system for these generators.
TEST_F(Random, AnsiX931MatchesNist) {
    Input key(hex("f3b1666d13607242ed061cabb8d46202"));
    Input dateTime(hex("e6b3be782a23fa62d71d4afbb0e922f9"));
    Input seed(hex("80000000000000000000000000000000"));
    Output out(16);
    ASSERT_EQ(PRN_ANSI_X931_AES(out, seed, dateTime, key), CRYPT_OK);
    EXPECT_EQ(out.bytes(), hex("59531ed13bb0c05584796685c12f7641"));
    // The codes tell the short inputs apart: 15 bytes of seed give 122, 15 bytes of key give 125.
    EXPECT_EQ(PRN_ANSI_X931_AES(out, Input(noise(15)), dateTime, key), 122);
    EXPECT_EQ(PRN_ANSI_X931_128(out, seed, Input(noise(15))), 125);
}

TEST_F(Random, AnsiX931OverTripleDesHonoursTheKeyOption) {
    const TDESKeyOption option = CRYPT_TDES_TWO_KEYS;
    Keying keying = {noise(16), {}, &option};
    // The generator encrypts the date and time, XORs the seed into the result and encrypts again.
    // This seed has only its top bit set, so flipping that bit between two raw encryptions gives
    // the expected output. It needs noise(8) to return the same bytes each time.
    Bytes block = keying.raw(TDES, noise(8), kEncrypt);
    block[0] ^= 0x80;
    Input seed(hex("8000000000000000"));
    Output out(8);
    ASSERT_EQ(PRN_ANSI_X931_TDES(out, seed, Input(noise(8)), Input(keying.key), option), CRYPT_OK);
    EXPECT_EQ(out.bytes(), keying.raw(TDES, block, kEncrypt));
    // The 16-byte key holds two DES keys, too few for the three-key option.
    EXPECT_EQ(PRN_ANSI_X931_64(out, seed, Input(keying.key), CRYPT_TDES_THREE_KEYS), 126);
    EXPECT_EQ(PRN_ANSI_X931_64(out, seed, Input(keying.key), 0x101), 126);
}

using Derivation = ApprovedTest;

TEST_F(Derivation, GivesTheKeysThatStoredDataDependsOn) {
    // The expected key also sets the length asked for, so an empty one asks for 0 bytes. Zero
    // iterations count as one: the third row repeats the 20 bytes of the second and takes its last
    // byte from the next block.
    const struct {
        const char* passPhrase;
        const char* salt;
        uint32_t iterations;
        const char* key;
    } rows[] = {
        {"password", "salt", 1, ""},
        {"password", "salt", 1, "42330b5de074e7962b23c6b18dc88e8de5b032d2"},
        {"password", "salt", 0, "42ef0e94b82eaa99203d3844d40a3e5b7481b919e9"},
        {"", "salt", 2, "62be7df281d2d5"},
        {"a pass phrase of more than twenty bytes", "NaCl!", 100,
         "dd8b48bce687489518263289d3f09ec6515ef5de4eec498c4bc2f3b26c54"
         "3ad2d68167546d375ea769249797d0dccbe98ab115875e0c15ffbb61aac6"},
    };
    for (const auto& row : rows) {
        const Bytes expected = hex(row.key);
        Output out(expected.size());
        // A stale length that the call has to replace, even when it writes nothing.
        out->length = 99;
        ASSERT_EQ(PBKDF2(out, Input(row.passPhrase), Input(row.salt), row.iterations,
                         static_cast<uint32_t>(expected.size())),
                  CRYPT_OK);
        EXPECT_EQ(out.bytes(), expected);
    }
    // The limit is 60 bytes, three blocks of 20.
    EXPECT_EQ(PBKDF2(Output(61), Input("p"), Input("s"), 1, 61), 122);
}

TEST_F(Derivation, FailureInALaterBlockKeepsTheEarlierOnes) {
    // The pass phrase is the salt followed by 01 00 00 00. The first block succeeds and the second
    // fails, so the length reports 20 of the 40 bytes.
    Output out(40);
    EXPECT_EQ(PBKDF2(out, Input(hex("aabbccdd01000000")), Input(hex("aabbccdd")), 1, 40), 122);
    EXPECT_EQ(out->length, 20U);
}

TEST_F(Derivation, MasterKeyComesFromThePassPhraseAlone) {
    // A record without a buffer receives one from the call, while the one below brings its own 40
    // bytes. An empty pass phrase is accepted too.
    Output allocated;
    ASSERT_EQ(PassPhrase2MasterKey(allocated, Input("correct horse battery staple")), CRYPT_OK);
    EXPECT_EQ(
        allocated.bytes(),
        hex("c5a095780c6b885ed03664481c649a15788b0b1d 47a9d9ae88c4fa5659fb856087450f47cd18ca73"));
    Output supplied(40);
    ASSERT_EQ(PassPhrase2MasterKey(supplied, Input("")), CRYPT_OK);
    EXPECT_EQ(
        supplied.bytes(),
        hex("a8b8ac630925bb8b86a9c2874db185c07fb55e12 bf10ef5aacdd1e4507edb40f8ba697fb350c65b4"));
}

}  // namespace
}  // namespace test
