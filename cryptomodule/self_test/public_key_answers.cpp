/*
 * Feeds fixed keys and inputs to the exports and compares the output with fixed answers. Two
 * helpers turn the hexadecimal constants into number records or byte strings. Each test joins its
 * calls with &&, so a call that fails ends the test before its output is looked at. The RSA and
 * ECDSA tests also verify the signature they made, while the KCDSA test derives a private key and
 * signs nothing.
 */
#include "cryptomodule/self_test/public_key_answers.h"

#include <string_view>

#include "cryptomodule/api/public_key.h"
#include "cryptomodule/exports/arguments.h"
#include "cryptomodule/exports/curve_records.h"
#include "cryptomodule/exports/number_records.h"
#include "cryptomodule/self_test/pairwise.h"

namespace cryptomodule {
namespace {

// Example 1.1 of RSA Laboratories' test vectors for PKCS #1 v1.5 signatures.
constexpr std::string_view kRsaModulus =
    "A56E4A0E701017589A5187DC7EA841D156F2EC0E36AD52A44DFEB1E61F7AD991D8C51056FFEDB162"
    "B4C0F283A12A88A394DFF526AB7291CBB307CEABFCE0B1DFD5CD9508096D5B2B8B6DF5D671EF6377"
    "C0921CB23C270A70E2598E6FF89D19F105ACC2D3F0CB35F29280E1386B6F64C4EF22E1E1F20D0CE8"
    "CFFB2249BD9A2137";
constexpr std::string_view kRsaPublicExponent = "010001";
constexpr std::string_view kRsaPrivateExponent =
    "33A5042A90B27D4F5451CA9BBBD0B44771A101AF884340AEF9885F2A4BBE92E894A724AC3C568C8F"
    "97853AD07C0266C8C6A3CA0929F1E8F11231884429FC4D9AE55FEE896A10CE707C3ED7E734E44727"
    "A39574501A532683109C2ABACABA283C31B4BD2F53C3EE37E352CEE34F9E503BD80C0622AD79C6DC"
    "EE883547C6A3B325";
constexpr std::string_view kRsaMessage =
    "CDC87DA223D786DF3B45E0BBBC721326D1EE2AF806CC315475CC6F0D9C66E1B62371D45CE2392E1A"
    "C92844C310102F156A0D8D52C1F4C40BA3AA65095786CB769757A6563BA958FED0BCC984E8B517A3"
    "D5F515B23B8A41E74AA867693F90DFB061A6E86DFAAEE64472C00E5F20945729CBEBE77F06CE78E0"
    "8F4098FBA41F9D6193C0317E8B60D4B6084ACB42D29E3808A3BC372D85E331170FCBF7CC72D0B71C"
    "296648B3A4D10F416295D0807AA625CAB2744FD9EA8FD223C42537029828BD16BE02546F130FD2E3"
    "3B936D2676E08AED1B73318B750A0167D0";
constexpr std::string_view kRsaSignature =
    "6BC3A06656842930A247E30D5864B4D819236BA7C68965862AD7DBC4E24AF28E86BB531F03358BE5"
    "FB74777C6086F850CAEF893F0D6FCC2D0C91EC013693B4EA00B80CD49AAC4ECB5F8911AFE539ADA4"
    "A8F3823D1D13E472D1490547C659C7617F3D24087DDB6F2B72096167FC097CAB18E9A458FCB634CD"
    "CE8EE35894C484D7";

// The P-256 key and a nonce of RFC 6979, A.2.5. OpenSSL accepts the signature.
constexpr std::string_view kEcdsaPrivateKey =
    "C9AFA9D845BA75166B5C215767B1D6934E50C3DB36E89B127B8A622B120F6721";
constexpr std::string_view kEcdsaPublicX =
    "60FED4BA255A9D31C961EB74C6356D68C049B8923B61FA6CE669622E60F29FB6";
constexpr std::string_view kEcdsaPublicY =
    "7903FE1008B8BC99A41AE9E95628BC64F2F1B20C2D7E9F5177A3C294D4462299";
// Fixing the nonce makes the signature repeatable; with a random one there would be no answer to
// compare with.
constexpr std::string_view kEcdsaNonce =
    "882905F1227FD620FBF2ABF21244F0BA83D0DC3A9103DBBEE43A1FB858109DB4";
constexpr std::string_view kEcdsaS =
    "FDBFDAB7EB344352F831EBA3F2EBFD4C6F29D34DF876AA2F438F0EECE0C6F9A8";

// TTAK.KO-12.0001/R4, annex II.5. Of the domain, only q enters a private key.
constexpr std::string_view kKcdsaOrder = "C3DDD3717BF05B8F8DD725C162F0B9432C6F77FB";
constexpr std::string_view kKcdsaKey = "F2072CE30A0176568324564BFDBD7077173B7E3F";
constexpr std::string_view kKcdsaSeed =
    "73616C646A6661777033393975333734723039387539385E255E25686B72676E3B6C776B72703437"
    "74393363252438393433393835396B6A646D6E76636D2063766B206F347530397220346A206F6A32"
    "6F7574323039786671773B6C2A26215E234055232A2324292823207A20786F39353774632D393520"
    "352076356F69757639383736203620766A206F356975762D3035332C6D63766C726B66776F726574";
constexpr std::string_view kKcdsaPrivateKey = "06108D1712579647D6C788C2C92213EB27E9909D";

// Leading zeros have no meaning in a number, so this suits keys and signature values but not
// messages.
_KLongInteger number(std::string_view hex) {
    _KLongInteger record;
    storeNumber(record, Natural::fromHex(hex));
    return record;
}

// The size comes from the count of digits, not from the value, so leading zeros are kept:
// \"010001\" gives three bytes. The digits must be even in number, or the halving drops one.
SecretBytes bytes(std::string_view hex) {
    return Natural::fromHex(hex).toBytes(hex.size() / 2);
}

}  // namespace

bool rsaKnownAnswer() {
    // The record takes the exponent first and the modulus second.
    const _KeyRSAPub pub{number(kRsaPublicExponent), number(kRsaModulus)};
    // The first two fields stay empty: the key is given by its private exponent and modulus alone,
    // and the flags passed below are 0, without the CRT.
    _KeyRSAPrv prv{{}, {}, number(kRsaPrivateExponent), pub.n};
    const SecretBytes text = bytes(kRsaMessage);
    // The record holds a pointer and a length, not the bytes, so the text is kept in a local that
    // outlives it.
    const _KOctetString message = recordOf(text);
    // A number's length is counted in words, hence the factor; the 256 digits of this modulus make
    // 128 bytes.
    SecretBytes block(pub.n.length * kWordBytes);
    _KOctetString signature{0, block.data()};
    // This padding has no random part, so the whole signature can be compared byte for byte. The
    // call also sets the length in the signature record, which the verification then relies on.
    return PubSign(&signature, &message, &prv, &pub, CRYPT_SCHEME_RSA_V15, 0, CRYPT_HASH_SHA1) ==
               CRYPT_OK &&
           block == bytes(kRsaSignature) &&
           verifies(&signature, &pub, message, CRYPT_SCHEME_RSA_V15, CRYPT_HASH_SHA1);
}

bool ecdsaKnownAnswer() {
    // The domain starts empty and is filled by the next statement.
    _KeyECDSAPub pub{{number(kEcdsaPublicX), number(kEcdsaPublicY)}, {}, {}};
    storeDomain(pub.curve, pub.G, namedCurve(ec::FieldKind::Prime, ec::kP256Index));
    // Copies the domain out of the public key, so it must come after storeDomain; both halves then
    // agree on the curve.
    const _KeyECDSAPrv prv{number(kEcdsaPrivateKey), pub.G, pub.curve};
    const _KLongInteger nonce = number(kEcdsaNonce);
    const _KOctetString& message = selfTestMessage();
    _SigECDSA signature{};
    // Only one half of the signature is compared with a constant; the other is covered by the
    // verification, which needs both.
    return PubSignECDSAWithRandom(&signature, &message, &prv, CRYPT_HASH_SHA1, &nonce) ==
               CRYPT_OK &&
           magnitudeOf(signature.s) == Natural::fromHex(kEcdsaS) &&
           verifies(&signature, &pub, message, CRYPT_SCHEME_ECDSA, CRYPT_HASH_SHA1);
}

bool kcdsaKnownAnswer() {
    _KeyKCDSAPrv prv{};
    // The rest of the record stays zeroed, since this is the only part of the domain that the test
    // supplies.
    prv.q = number(kKcdsaOrder);
    const SecretBytes key = bytes(kKcdsaKey);
    const SecretBytes seed = bytes(kKcdsaSeed);
    const _KOctetString xkey = recordOf(key);
    const _KOctetString xseed = recordOf(seed);
    // The answer is compared by value, so the leading 0 digit of the constant does not matter.
    return PubkeyGenKCDSA_x_gen(&prv, &xkey, &xseed, 160, 1) == CRYPT_OK &&
           magnitudeOf(prv.x[0]) == Natural::fromHex(kKcdsaPrivateKey);
}

}  // namespace cryptomodule
