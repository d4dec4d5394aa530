/*
 * Feeds Wycheproof's vectors for RSA signatures, RSA decryption, DSA and ECDSA to the module and
 * compares its answers with the results in the files. run() walks the groups and cases of a JSON
 * file and hands each case to a callback, which turns the hex fields into the module's records,
 * makes the call and reports whether the module accepted. A callback may decline a case that the
 * module's interface cannot express. Without the shared data directory the tests are skipped.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <fstream>
#include <functional>

#include "tests/cryptomodule/public_key/support.h"
#include "tests/support/files.h"
#include "tests/support/locations.h"

namespace test {
namespace {

using Case = const Json::Value&;

Bytes bytes(Case value) {
    return hex(value.asString());
}

// Leading 00 bytes in the hex vanish on the way through number(), so the record has the shortest
// length that holds the value.
_KLongInteger integer(Case value) {
    return number(value.asString());
}

class Wycheproof : public NonApprovedTest {
protected:
    void SetUp() override { SKIP_WITHOUT_SHARED_DATA(); }

    // `accepts` gets a group and a case, and gives no answer for a case that does not apply.
    static void run(const std::string& name,
                    const std::function<std::optional<bool>(Case, Case)>& accepts) {
        Json::Value file;
        // The stream operator of jsoncpp throws on text that does not parse, so a missing or
        // truncated file ends the test here.
        std::ifstream(sharedData("wycheproof") / (name + "_test.json")) >> file;
        int answered = 0;
        for (Case group : file["testGroups"]) {
            for (Case test : group["tests"]) {
                if (const std::optional<bool> accepted = accepts(group, test)) {
                    ++answered;
                    // Only "valid" counts as acceptance, so a case marked "acceptable" has to be
                    // refused just like an "invalid" one.
                    EXPECT_EQ(*accepted, test["result"] == "valid")
                        << name << " " << test["tcId"] << " " << test["comment"];
                }
            }
        }
        // More than a quarter of the cases must be answered: of 100, 25 are too few and 26 enough.
        // Otherwise a callback that declined everything would pass without a single comparison.
        EXPECT_GT(4 * answered, file["numberOfTests"].asInt()) << name;
    }

    static void runRsaSignatures(const std::string& name, AlgorithmID scheme, AlgorithmID hashId) {
        run(name, [&](Case group, Case test) {
            Case key = group["publicKey"];
            const _KeyRSAPub pub{integer(key["publicExponent"]), integer(key["modulus"])};
            const Input signature(bytes(test["sig"]));
            // An error code comes back negated and so counts as a refusal, the same as a negative
            // verdict.
            return verdictOf(scheme, static_cast<const _KOctetString*>(signature), &pub,
                             Input(bytes(test["msg"])), hashId) == CRYPT_VERIFY_VALID;
        });
    }

    static void runRsaDecryption(const std::string& name, AlgorithmID scheme) {
        run(name, [&](Case group, Case test) -> std::optional<bool> {
            // A file without labels loses no cases here, as jsoncpp reads a missing member as null
            // and null as an empty string.
            if (!test["label"].asString().empty()) {
                return std::nullopt;
            }
            const auto field = [&](const char* key) { return integer(group["privateKey"][key]); };
            const _kstKeyRSAPrvCRT key{field("prime1"),          field("prime2"),
                                       field("modulus"),         field("exponent1"),
                                       field("exponent2"),       field("coefficient"),
                                       field("privateExponent"), field("publicExponent")};
            // As long as a 2048-bit modulus, so any plaintext under these keys fits.
            Output out(256);
            const ReturnCode code = PubDec(out, Input(bytes(test["ct"])), &key, nullptr, scheme,
                                           CRYPT_RSA_CRT, CRYPT_HASH_SHA1);
            // Accepting is not enough, the plaintext must match too. A refusal must carry one of
            // these two codes, so a failure for some other reason does not pass for a proper one.
            EXPECT_TRUE(code == CRYPT_OK ? out.bytes() == bytes(test["msg"])
                                         : code == 19 || code == CRYPT_ERR_CIPHERTEXT_LENGTH);
            return code == CRYPT_OK;
        });
    }
};

// The module takes r and s as numbers, so cases about their encoding do not apply.
std::optional<_SigECDSA> pairOf(Case test, size_t size, bool der) {
    const Bytes signature = bytes(test["sig"]);
    if (!der) {
        const std::string digits = test["sig"].asString();
        // Here r and s stand side by side at a fixed width: with a size of 32 the signature has 64
        // bytes, and its hex splits at digit 64.
        if (signature.size() != 2 * size) {
            return std::nullopt;
        }
        return _SigECDSA{number(digits.substr(0, 2 * size)), number(digits.substr(2 * size))};
    }
    const uint8_t* in = signature.data();
    const platform::CHandle<ECDSA_SIG, ECDSA_SIG_free> pair(
        d2i_ECDSA_SIG(nullptr, &in, static_cast<long>(signature.size())));
    // This first call only measures; the second one writes the bytes and moves out along.
    Bytes canonical(pair ? i2d_ECDSA_SIG(pair.get(), nullptr) : 0);
    uint8_t* out = canonical.data();
    // Encoding the parsed pair again shows whether the input was in canonical form. Trailing
    // bytes, for one, are left unread by the parser but make the two differ. The size limit comes
    // before number(), which throws on a value that the record cannot hold.
    if (!pair || i2d_ECDSA_SIG(pair.get(), &out) <= 0 || canonical != signature ||
        signature.size() > 1024) {
        return std::nullopt;
    }
    return _SigECDSA{number(ECDSA_SIG_get0_r(pair.get())), number(ECDSA_SIG_get0_s(pair.get()))};
}

TEST_F(Wycheproof, RsaSignatures) {
    runRsaSignatures("rsa_signature_2048_sha256", CRYPT_SCHEME_RSA_V15, CRYPT_HASH_SHA256);
    runRsaSignatures("rsa_pss_2048_sha1_mgf1_20", CRYPT_SCHEME_RSA_V21, CRYPT_HASH_SHA1);
}

TEST_F(Wycheproof, RsaDecryption) {
    runRsaDecryption("rsa_pkcs1_2048", CRYPT_SCHEME_RSA_V15);
    runRsaDecryption("rsa_oaep_2048_sha1_mgf1sha1", CRYPT_SCHEME_RSA_V21);
}

TEST_F(Wycheproof, Dsa) {
    for (const bool der : {false, true}) {
        run(der ? "dsa_2048_256_sha256" : "dsa_2048_256_sha256_p1363",
            [&](Case group, Case test) -> std::optional<bool> {
                // 32 is the byte width of the 256-bit q; it matters only when der is false.
                const auto pair = pairOf(test, 32, der);
                if (!pair) {
                    return std::nullopt;
                }
                Case key = group["publicKey"];
                const _KeyDSAPub pub{
                    integer(key["p"]), integer(key["q"]), integer(key["g"]), {integer(key["y"])}};
                const _SigDSA signature{pair->r, pair->s, 0};
                return verdictOf(CRYPT_SCHEME_DSA, &signature, &pub, Input(bytes(test["msg"])),
                                 CRYPT_HASH_SHA256) == CRYPT_VERIFY_VALID;
            });
    }
}

TEST_F(Wycheproof, Ecdsa) {
    struct Suite {
        std::string name;
        const char* curve;
        const EVP_MD* hash;
    };
    for (const Suite& suite : {Suite{"ecdsa_secp224r1_sha224", "secp224r1", EVP_sha224()},
                               Suite{"ecdsa_secp256r1_sha256", "prime256v1", EVP_sha256()}}) {
        // The generated key serves for its curve and generator; the callback overwrites Q before
        // each verification.
        _KeyECDSAPub pub = EcdsaKey(suite.curve).pub;
        for (const bool der : {false, true}) {
            run(suite.name + (der ? "" : "_p1363"),
                [&](Case group, Case test) -> std::optional<bool> {
                    // The hash size doubles as the width of r and s: 28 bytes for SHA-224 with
                    // secp224r1, 32 for SHA-256 with prime256v1. A suite whose hash and group
                    // order differ in size would need a width of its own.
                    const auto signature = pairOf(test, EVP_MD_size(suite.hash), der);
                    if (!signature) {
                        return std::nullopt;
                    }
                    const Input point(bytes(group["publicKey"]["uncompressed"]));
                    EXPECT_EQ(kECPointDecompression(&pub.Q, point, &pub.curve), CRYPT_OK);
                    const Input hash(digest(suite.hash, bytes(test["msg"])));
                    uint8_t verdict = 0;
                    // A wrong signature is no error: the call must still return CRYPT_OK and
                    // express the refusal through the verdict.
                    EXPECT_EQ(NonHashPubVerifyECDSA(&verdict, &*signature, &pub, hash), CRYPT_OK);
                    return verdict == CRYPT_VERIFY_VALID;
                });
        }
    }
}

}  // namespace
}  // namespace test
