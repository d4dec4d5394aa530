/*
 * Checks how the module as a whole behaves: which calls it refuses when the self-tests have not
 * passed or the approved mode is on, and what its message and print functions produce. The
 * module's state is global, so a test that stops it or leaves the approved mode has to end with
 * TALVE_Initialize. The print tests capture standard output around one call and compare text and
 * return code together.
 */
#include <functional>

#include "tests/cryptomodule/cipher_calls.h"
#include "tests/support/files.h"

namespace test {
namespace {

using Module = ApprovedTest;

// A call that the approved mode allows, so a refusal can come only from the self-test state.
ReturnCode someGatedCall() {
    return hash(Output(32), Input("abc"), CRYPT_HASH_SHA256);
}

// The text is collected before the code is checked, so a failure message does not end up in the
// captured output.
std::string printedBy(const std::function<ReturnCode()>& call, ReturnCode expected = CRYPT_OK) {
    testing::internal::CaptureStdout();
    const ReturnCode code = call();
    std::string text = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, expected);
    return text;
}

_KLongInteger number(uint32_t value) {
    return {CRYPT_LI_POSITIVE, 1, {value}};
}

TEST_F(Module, GateRefusesOnlyInTheApprovedModeUntilTheTestsPassAgain) {
    // Stops the module in two ways, with no self-test result and with a failed one. The second
    // round depends on the TALVE_Initialize that ends the first, because a simulated failure is
    // itself refused while the gate is shut.
    for (const auto& [stop, status] : {std::pair(&TALVE_Finalize, SELFTEST_NONE),
                                       {SimulatePowerUpSelfTestFailure, SELFTEST_ERROR}}) {
        ASSERT_EQ(stop(), CRYPT_OK);
        EXPECT_EQ(GetPowerUpSelfTestStatus(), status);
        uint8_t secret = 1;
        EXPECT_EQ(someGatedCall(), 201);
        EXPECT_EQ(zeroize(&secret, 1), 201);
        // A refused zeroize must leave the data untouched.
        EXPECT_EQ(secret, 1);
        // The approved mode alone would give 203 for MD5; 201 shows that the self-test state is
        // checked first.
        EXPECT_EQ(hash_MD5(Output(16), Input("abc")), 201);
        EXPECT_EQ(SimulatePowerUpSelfTestFailure(), 201);
        // These functions return no code, so the refusal shows as a fixed text here and as 0 from
        // Unpadding128.
        EXPECT_STREQ(ReturnMessage(0), "Power Up Self Test fail ");
        EXPECT_EQ(printedBy([] { return showReturnMessage(0, "x"); }, 201), "");
        EXPECT_EQ(Unpadding128(Input(Bytes(16, 1)), 1), 0);

        SetModuleOperateMode_NonAPPROVED();
        EXPECT_EQ(zeroize(&secret, 1), 0);
        EXPECT_EQ(secret, 0);
        // Switching modes opens the gate but does not cure it: back in the approved mode the call
        // is refused again.
        SetModuleOperateMode_APPROVED();
        EXPECT_EQ(someGatedCall(), 201);

        SetModuleOperateMode_NonAPPROVED();
        // Blinding and the approved mode are both off at this point, so the values read after
        // TALVE_Initialize prove that it resets them.
        SetKeyBlindingMode_OFF();
        EXPECT_EQ(GetKeyBlindingMode(), 0U);
        EXPECT_EQ(TALVE_Initialize(), 0);
        EXPECT_EQ(GetModuleOperateMode(), 1U);
        EXPECT_EQ(GetKeyBlindingMode(), 1U);
        EXPECT_EQ(someGatedCall(), 0);
    }
}

TEST_F(Module, ApprovedModeRefusesBeforeItLooksAtArguments) {
    for (const BlockFunction cipher : {AES, DES, TDES, BLOWFISH}) {
        // Every pointer is null, so 203 also proves that the mode is checked before any argument
        // is read.
        EXPECT_EQ(cipher(nullptr, nullptr, nullptr, 0, nullptr), 203);
    }
    const uint32_t codes[] = {
        hash_MD5(nullptr, nullptr),
        initialize_MD5(nullptr),
        process_MD5(nullptr, nullptr, 0),
        finalize_MD5(nullptr, nullptr),
        HMAC(nullptr, Input(""), Input(""), CRYPT_HASH_MD5),
        Keying{noise(16)}.dispatch(CRYPT_CIPHER_AES, nullptr, noise(16), kEncrypt),
        ARCFOUR(nullptr, nullptr, nullptr),
        ARCTWO_CBC(nullptr, nullptr, 0, 0, nullptr, nullptr, 0),
        SymmEncStream(nullptr, nullptr, nullptr, 0),
        SymmEncARCTWO(nullptr, nullptr, nullptr, 0, 0, nullptr),
        SymmDecARCTWO(nullptr, nullptr, nullptr, 0, 0, nullptr),
        generateRandomLIBits(nullptr, 0),
        generateRandomLIBytes(nullptr, 0),
        generateRandomLIcontptrBits(nullptr, 0),
        generateRandomStringBits(nullptr, 0),
        generateRandomStringBytes(nullptr, 0),
        generateRandomStringptrBits(nullptr, 0),
        PRN_FIPS186_2_v2000(nullptr, nullptr, nullptr, 0, nullptr),
        RNG_FIPS186_2000(nullptr, 0),
        PRN_ANSI_X931_64(nullptr, nullptr, nullptr, 0),
        PRN_ANSI_X931_128(nullptr, nullptr, nullptr),
        PRN_ANSI_X931_AES(nullptr, nullptr, nullptr, nullptr),
        PRN_ANSI_X931_TDES(nullptr, nullptr, nullptr, nullptr, 0),
        RNG_ANSI_X931_64({}),
        RNG_ANSI_X931_128({}),
    };
    // Must loop by reference, because the position printed on failure is computed from the
    // element's address.
    for (const uint32_t& code : codes) {
        EXPECT_EQ(code, 203U) << &code - codes;
    }
    // Key generation stays allowed in the approved mode.
    EXPECT_EQ(SymmKeyGen(Output(), 16), 0);
}

TEST_F(Module, MessagesGoByTheLowSixteenBits) {
    // The low 16 bits of 0x10000 are 0, the code for success.
    EXPECT_STREQ(ReturnMessage(0x10000), "Success ");
    EXPECT_STREQ(ReturnMessage(123), "Length of PlainText is  wrong Error");
    EXPECT_STREQ(ReturnMessage(29), "Unspecified Error ");
    // The caller's text is printed as it is, so a percent sign in it is not taken as a format.
    EXPECT_EQ(printedBy([] { return showReturnMessage(29, "%s"); }),
              "KCMVP Unspecified Error :%s\n");
    EXPECT_EQ(printedBy([] { return showReturnMessage(128, "x"); }), "Wrong Key Length Error :x\n");
}

TEST_F(Module, AlgorithmsArePrintedFieldByField) {
    // Each field is looked up by itself: in 0x60029 the 6 gives ARIA, the 2 decryption and the 9
    // CFB64. An unknown mode is reported after a known cipher, but an unknown cipher ends the
    // line.
    const std::pair<AlgorithmID, const char*> rows[] = {
        {0x30011, "Enc:SEED:CBC:"},       {0x60029, "Dec:ARIA:CFB64:"},
        {0x3001A, "Enc:SEED:Unknown:"},   {0x50011, "Enc:Unknown:"},
        {0x20021, "Dec:3DES:"},           {0x3F0, "Hash:HAS160:"},
        {0x2000030, "Signing:RSA v2.1:"}, {0x5000060, "Unknown:ECDSA:"},
        {0x300F0, "Hash:Unknown:"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(printedBy([&] { return ShowAlgorithm(row.first); }), row.second);
    }
}

TEST_F(Module, RecordsArePrinted) {
    // Words are stored lowest first and printed highest first in decimal without a separator, so 7
    // and 4000000000 come out as 40000000007.
    const _PointEC point = {{CRYPT_LI_NEGATIVE, 2, {7, 4000000000}}, {1, 0, {}}};
    EXPECT_EQ(printedBy([&] { return showPointEC(&point, "P"); }),
              "P.x : [-2] 40000000007\nP.y : [?0] 00000000\n");
    EXPECT_EQ(printedBy([] { return ShowOctetString(Input(hex("0aff"))); }),
              "size:2, cont: 0a:ff\n");
    EXPECT_EQ(printedBy([] { return ShowOctetString(Input("")); }), "NULL\n");
    // The length is one word more than the record can hold, so it must be refused before anything
    // is printed.
    const _KLongInteger overlong = {0, CRYPT_LI_WORDS + 1, {}};
    EXPECT_EQ(printedBy([&] { return ShowLI(&overlong); }, 122), "");

    // Every field has its own value, so a swapped pair would show in the text.
    const _KeyDSAPub pub = {number(1), number(2), number(3), {number(4)}};
    // Here x comes before g, while the printed order is g and then x.
    const _KeyDSAPrv prv = {number(5), number(6), {number(8)}, number(7)};
    EXPECT_EQ(printedBy([&] { return ShowPubKeyPair(&pub, &prv, 0x3000030); }),
              "Public Key for DSA\np = [+1] 1\nq = [+1] 2\ng = [+1] 3\ny = [+1] 4\n"
              "Private Key for DSA\np = [+1] 5\nq = [+1] 6\ng = [+1] 7\nx = [+1] 8\n");
    // The same records under an RSA identifier give 120 and print nothing.
    EXPECT_EQ(printedBy([&] { return ShowPubKeyPair(&pub, &prv, 0x2000030); }, 120), "");
}

}  // namespace
}  // namespace test
