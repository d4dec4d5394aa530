/*
 * Checks KCDSA key generation, signing and verification against example files, OpenSSL's
 * arithmetic and altered signatures. The fixture owns a key pair and a signature whose keyIndex
 * selects the slot for both sign() and verdict(). Most tests make or load a key, sign or set R and
 * s, then look at the verdict or recompute a value. R is a byte string with its own length, not an
 * integer, so it is compared as bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "tests/cryptomodule/public_key/support.h"
#include "tests/support/files.h"
#include "tests/support/locations.h"

namespace test {
namespace {

using Vector = std::map<std::string, std::string>;

const Input kMessage("Pay the bearer");

std::vector<Vector> readVectors(const std::string& name) {
    std::vector<Vector> vectors;
    std::istringstream lines(readText(sharedData("kcdsa") / name));
    for (std::string line; std::getline(lines, line);) {
        // A Case line opens a record and is then stored in it like other pairs, so the case's own
        // value is kept too. A file has to begin its first case before any name and value, as
        // back() needs a record.
        if (line.starts_with("Case")) {
            vectors.emplace_back();
        }
        if (const size_t equals = line.find(" = "); equals != line.npos && line[0] != '#') {
            vectors.back()[line.substr(0, equals)] = line.substr(equals + 3);
        }
    }
    return vectors;
}

std::vector<Vector> workedExamples() {
    return readVectors("ttak-ko-12.0001-r4.txt");
}

class Kcdsa : public ApprovedTest {
protected:
    void setR(const Bytes& r) {
        signature.rLength = static_cast<uint32_t>(r.size());
        std::ranges::copy(r, signature.r);
    }

    ReturnCode sign() {
        return PubSign(&signature, kMessage, &prv, nullptr, CRYPT_SCHEME_KCDSA, 0,
                       CRYPT_HASH_SHA256);
    }

    int verdict(const Input& message = kMessage, AlgorithmID hashId = CRYPT_HASH_SHA256) const {
        return verdictOf(CRYPT_SCHEME_KCDSA, &signature, &pub, message, hashId);
    }

    _KeyKCDSAPub pub{};
    _KeyKCDSAPrv prv{};
    _SigKCDSA signature{};
};

TEST_F(Kcdsa, PublishedVectorsGetTheirVerdicts) {
    SKIP_WITHOUT_SHARED_DATA();
    std::vector<Vector> vectors = readVectors("validation-2048-256-sha256.txt");
    ASSERT_FALSE(vectors.empty());
    // The first two examples cut their digests to the length of q, as only later editions do.
    const std::vector<Vector> examples = workedExamples();
    vectors.insert(vectors.end(), examples.begin() + 2, examples.end());
    // operator[] adds an empty string for a name that is absent, so v cannot be const, and a
    // vector without a Hash entry is checked with SHA-256.
    for (Vector& v : vectors) {
        pub = {number(v["P"]), number(v["Q"]), number(v["G"]), {number(v["Y"])}};
        setR(hex(v["R"]));
        signature.s = number(v["S"]);
        const int result = verdict(Input(hex(v["Msg"])),
                                   v["Hash"] == "HAS160" ? CRYPT_HASH_HAS160 : CRYPT_HASH_SHA256);
        // An invalid signature can come back as a positive or a negated code, as the forgery test
        // shows, so the sign is dropped.
        EXPECT_EQ(std::abs(result), v["Result"] == "valid" ? 18 : 19) << v["Origin"] << v["Case"];
    }
}

TEST_F(Kcdsa, ReproducesTheHas160ExampleFromItsSeeds) {
    SKIP_WITHOUT_SHARED_DATA();
    Vector v = workedExamples().at(4);
    const auto expected = [&](const char* name) { return hexOf(number(v[name])); };
    ASSERT_EQ(PubkeyGenKCDSA_TTA(&pub, &prv, Input(hex(v["Seed"])), 1024, 0), CRYPT_OK);
    EXPECT_EQ(hexOf(pub.p), expected("P"));
    EXPECT_EQ(hexOf(pub.q), expected("Q"));
    EXPECT_EQ(std::to_string(prv.counter), v["Count"]);

    // Y, R and S all depend on the generator, so the example's own g replaces the generated one in
    // both keys before any key is derived.
    pub.g = prv.g = number(v["G"]);
    const Input xkey(hex(v["XKEY"]));
    const Input xseed(hex(v["UserInput"]));
    ASSERT_EQ(generateKeyPair(&pub, &prv, xkey, xseed, xkey, xseed, 160, 3), CRYPT_OK);
    EXPECT_EQ(hexOf(prv.x[2]), expected("X"));
    EXPECT_EQ(hexOf(pub.y[2]), expected("Y"));
    EXPECT_EQ(hexOf(prv.k), expected("X"));  // The same rule on the same seeds.

    const _KLongInteger k = number(v["K"]);
    signature.keyIndex = 2;
    ASSERT_EQ(PubSignKCDSAWithRandom(&signature, Input(hex(v["Msg"])), &prv, CRYPT_HASH_HAS160, &k),
              CRYPT_OK);
    EXPECT_EQ(Bytes(signature.r, signature.r + signature.rLength), hex(v["R"]));
    EXPECT_EQ(hexOf(signature.s), expected("S"));
}

TEST_F(Kcdsa, WitnessIsHashedAtTheFullLengthOfP) {
    ASSERT_EQ(PubkeyGenKCDSA(&pub, &prv, 1024, 1), CRYPT_OK);
    // W takes 128 bytes for a 1024-bit p. A zero first byte is lost if W is written at its
    // shortest length, which changes the hash; byte 127 tests the other end.
    for (const size_t zeroAt : {0, 127}) {
        const Bn k(BN_new());
        const Bn w(BN_new());
        // k counts up from 1 until W has a zero byte at the wanted place, on average after about
        // 256 tries.
        do {
            BN_add_word(k.get(), 1);
            BN_mod_exp(w.get(), bn(pub.g).get(), k.get(), bn(pub.p).get(), bnContext());
        } while (bytesOf(number(w.get()), 128)[zeroAt] != 0);
        const _KLongInteger nonce = number(k.get());
        ASSERT_EQ(PubSignKCDSAWithRandom(&signature, kMessage, &prv, CRYPT_HASH_SHA256, &nonce), 0);
        EXPECT_EQ(Bytes(signature.r, signature.r + 32),
                  digest(EVP_sha256(), bytesOf(number(w.get()), 128)));
    }
}

TEST_F(Kcdsa, EachGeneratedKeyVerifiesOnlyItsOwnSignature) {
    ASSERT_EQ(PubKeyGenPair(&pub, &prv, 2048, CRYPT_SCHEME_KCDSA | CRYPT_OP_KEYGEN, 0, 10), 0);
    EXPECT_EQ(BN_num_bits(bn(pub.p).get()), 2048);
    EXPECT_EQ(BN_num_bits(bn(pub.q).get()), 256);
    for (uint32_t index = 0; index < CRYPT_KEY_SLOTS; ++index) {
        signature.keyIndex = index;
        ASSERT_EQ(sign(), CRYPT_OK);
        EXPECT_EQ(verdict(), CRYPT_VERIFY_VALID);
        // The next slot holds another key, and slot 9 wraps round to 0.
        signature.keyIndex = (index + 1) % CRYPT_KEY_SLOTS;
        EXPECT_EQ(verdict(), CRYPT_VERIFY_INVALID);
    }
}

// k = s / x + e (mod q), with e = (R XOR H(z || M)) mod q: nonces short of q's length would
// reveal the key.
TEST_F(Kcdsa, NoncesSpanTheWholeOfALongOrder) {
    ASSERT_EQ(PubkeyGenKCDSA(&pub, &prv, 2048, 1), CRYPT_OK);
    const Bn q = bn(pub.q);
    // z is the low 64 bytes of y, as long as one block of SHA-256.
    Bytes hashed = bytesOf(pub.y[0], 256);
    hashed.erase(hashed.begin(), hashed.end() - 64);
    const Bytes message = kMessage.bytes();
    hashed.insert(hashed.end(), message.begin(), message.end());
    const Bytes h = digest(EVP_sha256(), hashed);
    const Bn inverse(BN_mod_inverse(nullptr, bn(prv.x[0]).get(), q.get(), bnContext()));
    int longest = 0;
    for (int round = 0; round < 8; ++round) {
        ASSERT_EQ(sign(), CRYPT_OK);
        Bytes e(signature.r, signature.r + signature.rLength);
        ASSERT_EQ(e.size(), h.size());
        for (size_t i = 0; i < e.size(); ++i) {
            e[i] ^= h[i];
        }
        const Bn k(BN_bin2bn(e.data(), static_cast<int>(e.size()), nullptr));
        const Bn term(BN_new());
        BN_mod_mul(term.get(), bn(signature.s).get(), inverse.get(), q.get(), bnContext());
        BN_mod_add(k.get(), k.get(), term.get(), q.get(), bnContext());
        EXPECT_FALSE(BN_is_zero(k.get()));
        longest = std::max(longest, BN_num_bits(k.get()));
    }
    // q has 256 bits, so a uniform nonce has 248 or fewer with a chance of at most 1 in 128. All 8
    // doing so has odds of 2^-56 at most; nonces held to 160 bits would fail here.
    EXPECT_GT(longest, 248);
}

// W and s are the same for k and k + q, so a caller's nonce outside 1 to q - 1 signs nothing.
TEST_F(Kcdsa, CallersNonceMustLieBelowTheOrder) {
    ASSERT_EQ(PubkeyGenKCDSA(&pub, &prv, 1024, 1), CRYPT_OK);
    const auto withNonce = [&](const _KLongInteger& k) {
        return PubSignKCDSAWithRandom(&signature, kMessage, &prv, CRYPT_HASH_SHA256, &k);
    };
    ASSERT_EQ(withNonce(number("1")), CRYPT_OK);
    EXPECT_EQ(verdict(), CRYPT_VERIFY_VALID);
    for (const _KLongInteger& k : noncesOutside(pub.q)) {
        EXPECT_EQ(withNonce(k), CRYPT_ERR_SIGNATURE) << hexOf(k).size();
    }
}

TEST_F(Kcdsa, ForgeriesAndEmptySlotsAreRefused) {
    ASSERT_EQ(PubkeyGenKCDSA(&pub, &prv, 1024, 1), CRYPT_OK);
    ASSERT_EQ(sign(), CRYPT_OK);
    const _SigKCDSA good = signature;
    // s + q equals s modulo q, and 0 is below the range.
    for (const _KLongInteger& s : {sum(good.s, pub.q), number("0")}) {
        signature.s = s;
        EXPECT_EQ(verdict(), -CRYPT_VERIFY_INVALID);
    }
    signature = good;
    // A SHA-256 signature needs an R of 32 bytes, so these are too short or too long.
    for (const uint32_t length : {0, 20, 1000}) {
        signature.rLength = length;
        EXPECT_EQ(verdict(), -CRYPT_VERIFY_INVALID);
    }

    // With y = 0 (mod p) the witness is zero for every message.
    setR(digest(EVP_sha256(), Bytes(128)));
    // R is now the hash of 128 zero bytes, just what a zero witness gives. Slot 1 has no y yet;
    // further down, y = p makes it a filled slot that is still 0 modulo p.
    signature.keyIndex = 1;
    EXPECT_EQ(verdict(), -CRYPT_VERIFY_INVALID);
    pub.y[1] = pub.p;
    EXPECT_EQ(verdict(), CRYPT_VERIFY_INVALID);
    EXPECT_EQ(sign(), CRYPT_ERR_INVALID_PARAMETER);

    signature.keyIndex = 10;
    EXPECT_EQ(verdict(), -CRYPT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(PubkeyGenKCDSA_x_gen(&prv, kMessage, kMessage, 160, 11), CRYPT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(PubkeyGenKCDSA(&pub, &prv, 1536, 1), CRYPT_ERR_INVALID_PARAMETER);
}

TEST_F(Kcdsa, RepeatedPrivateValueFailsTheContinuousTest) {
    // Modulo 1 there is no value but 0, so the two private values asked for coincide. The failure
    // also leaves the module in its error state.
    prv.q = number("1");
    EXPECT_EQ(PubkeyGenKCDSA_x_gen(&prv, kMessage, kMessage, 160, 2), CRYPT_ERR_RANDOM_TEST);
    EXPECT_EQ(GetPowerUpSelfTestStatus(), SELFTEST_ERROR);
}

TEST_F(Kcdsa, GeneratorGivesDistinctValuesOfFiveWords) {
    _KLongInteger values[2];
    ASSERT_EQ(RNG_TTAS(values, 2), CRYPT_OK);
    EXPECT_EQ(values[0].length, 5);
    EXPECT_NE(hexOf(values[0]), hexOf(values[1]));
    // The array has room for two, so the refusal of 11 must come before any value is written.
    EXPECT_EQ(RNG_TTAS(values, 11), CRYPT_ERR_INVALID_PARAMETER);
}

}  // namespace
}  // namespace test
