#include <cstdio>

#include "cryptomodule/api/module.h"
#include "cryptomodule/exports/guard.h"
#include "platform/code_table.h"

using namespace cryptomodule;

namespace {

struct Message {
    ReturnCode code;
    const char* returned;
    const char* printed;
};

// Callers match these texts, misspellings and blanks included.
constexpr auto kMessages = platform::partialCodeTable<Message>({
    {CRYPT_OK, "Success ", "Success :"},
    {CRYPT_FIRST_LARGER, "The first operand is larger than the second one ",
     "The first operand is larger than the second one :"},
    {CRYPT_SECOND_LARGER, "The second operand is larger than the first one ",
     "The second operand is larger than the first one :"},
    {CRYPT_EQUAL, "The first operand is the same as the second one ",
     "The first operand is the same as the second one :"},
    {CRYPT_ERR_NEGATIVE, "Operands is negative ", "Operands is negative :"},
    {CRYPT_ERR_NOT_COPRIME, "Inputs are not relative prime ", "Inputs are not relative prime :"},
    {CRYPT_VERIFY_VALID, "Valid Result ", "Valid Result :"},
    {CRYPT_VERIFY_INVALID, "Invalid Result Error", "Invalid Result Error:"},
    {CRYPT_TRUE, "Result True ", "Result True :"},
    {CRYPT_FALSE, "Result False ", "Result False :"},
    {CRYPT_NOT_PRIME, "this is not prime ", "Not Prime :"},
    {CRYPT_NOT_NEARLY_PRIME, "Not Nearly Prime (Elliptic curve order) ",
     "Not Nearly Prime (Elliptic curve order) :"},
    {CRYPT_ERR_UNKNOWN, "Unknown Error ", "Unknown Error :"},
    {CRYPT_ERR_NOT_IMPLEMENTED, "Not implemented Error ", "Not implemented Error:"},
    {CRYPT_ERR_PRIME_GENERATION, "Prime number generate Error", "Prime number generate Error:"},
    {CRYPT_ERR_NO_SQUARE_ROOT, "Not exist square root Error", "Not exist square root Error:"},
    {CRYPT_ERR_EC_ORDER, "Wrong Order Error(Elliptic curve) ",
     "Wrong Order Error(Elliptic curve) :"},
    {CRYPT_ERR_EC_POINT, "Wrong Point Error(Elliptic curve) ",
     "Wrong Point Error(Elliptic curve) :"},
    {CRYPT_ERR_EC_DECOMPRESSION, "EC point decompression Error ",
     "Point Decompression Error(Elliptic curve) :"},
    {CRYPT_ERR_EC_FIELD, "Operation of Field 2m is wrong Error(Ellipc curve) ",
     "Operation Error (Elliptic curve) :"},
    {CRYPT_ERR_UNKNOWN_ALGORITHM, "Unknown algorithm Error", "Unknown algorithm Error:"},
    {CRYPT_ERR_UNKNOWN_MODE, "Unknown mode Error", "Unknown Mode Error:"},
    {CRYPT_ERR_INVALID_PARAMETER, "Parameter is invalid Error", "Invalid Parameter Error:"},
    {CRYPT_ERR_PLAINTEXT_LENGTH, "Length of PlainText is  wrong Error",
     "Wrong Plaintext Length Error:"},
    {CRYPT_ERR_CIPHERTEXT_LENGTH, "Length of cipherText is  wrong Error",
     "Wrong Ciphertext Length Error:"},
    {CRYPT_ERR_KEY_LENGTH, "Length of Key is wrong Error", "Wrong Key Length Error:"},
    {CRYPT_ERR_KEYGEN_MODE, "Unknown Key Generate mode Error", "Unknown Key Generate Mode Error:"},
    {CRYPT_ERR_PADDING, "Padding fail Error", "Padding Error :"},
    {CRYPT_ERR_IV_LENGTH, "Length of IV Error", "Wrong Key Length Error :"},
    {CRYPT_ERR_SIGNATURE, "Signature is fail Error", "Signature fail Error:"},
    {CRYPT_ERR_KEYPAIR_TEST, "KCMVP KeyPair Agree test fail Error",
     "KCMVP Invalid Key Pair Error:"},
    {CRYPT_ERR_SELFTEST, "KCMVP Power Up Self Test fail Error",
     "KCMVP  Power Up Self Test Fail Error:"},
    {CRYPT_ERR_RANDOM_TEST, "KCMVP Continual RNG test fail Error", "KCMVP Invalid Random Error:"},
    {CRYPT_ERR_OPERATE_MODE, "Can't call this API in KCMVP Approved Mode Error",
     "KCMVP Operate Mode Error :"},
    {CRYPT_ERR_MALLOC, "Malloc is fail Error", "Malloc Error :"},
});

constexpr Message kUnspecified = {CRYPT_ERR_UNKNOWN, "Unspecified Error ",
                                  "KCMVP Unspecified Error :"};

const Message& messageOf(uint32_t code) {
    const Message* message = kMessages.find(static_cast<ReturnCode>(code));
    return message != nullptr ? *message : kUnspecified;
}

}  // namespace

const char* ReturnMessage(uint32_t code) {
    return moduleState.gateRefuses() ? "Power Up Self Test fail " : messageOf(code).returned;
}

ReturnCode showReturnMessage(uint32_t code, const char* text) {
    return gated(
        [&] { std::printf("%s%s\n", messageOf(code).printed, text != nullptr ? text : ""); });
}
