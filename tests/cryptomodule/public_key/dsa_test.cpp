/*
 * Checks DSA key generation, signing and verification against a published example, OpenSSL and
 * inputs that must be refused. The tests share a fixture that owns a public key, a private key and
 * a signature. Key generation fills the first two, sign() writes the signature and verdict()
 * checks it, so a key has to be made first. Tests change fields between those calls, and
 * signature.keyIndex picks the key slot for signing and verifying alike.
 */
#include <gtest/gtest.h>
#include <openssl/dsa.h>

#include <algorithm>
#include <set>

#include "tests/cryptomodule/public_key/support.h"
#include "tests/support/files.h"

namespace test {
namespace {

using PeerSignature = platform::CHandle<DSA_SIG, DSA_SIG_free>;

const Input kMessage("abc");

class Dsa : public NonApprovedTest {
protected:
    // The slot is read from signature.keyIndex, so a test sets that field first; the same object
    // then receives r and s.
    ReturnCode sign(AlgorithmID hashId = CRYPT_HASH_SHA1) {
        return PubSign(&signature, kMessage, &prv, nullptr, CRYPT_SCHEME_DSA, 0, hashId);
    }

    // The hash is fixed to SHA-1, so a signature made with another one needs a different check. A
    // refused call comes back as the negated error code, which keeps it apart from a verdict.
    int verdict() const {
        return verdictOf(CRYPT_SCHEME_DSA, &signature, &pub, kMessage, CRYPT_HASH_SHA1);
    }

    _KeyDSAPub pub{};
    _KeyDSAPrv prv{};
    _SigDSA signature{};
};

TEST_F(Dsa, ReproducesTheExampleOfFips186Appendix5) {
    const Input seed(hex("d5014e4b60ef2ba8b6211b4062ba3224e0427dd3"));
    ASSERT_EQ(PubkeyGenDSA_FIPS186_2(&pub, &prv, seed, Input(Bytes{2}), 512), CRYPT_OK);
    EXPECT_EQ(prv.counter, 105U);
    EXPECT_EQ(hexOf(pub.q), "C773218C737EC8EE993B4F2DED30F48EDACE915F");
    EXPECT_EQ(hexOf(pub.g),
              "626D027839EA0A13413163A55B4CB500299D5522956CEFCB3BFF10F399CE2C2E"
              "71CB9DE5FA24BABF58E5B79521925C9CC42E9F6F464B088CC572AF53E6D78802");

    const Input xkey(hex("bd029bbe7f51960bcf9edb2b61f06f0feb5a38b6"));
    const Input kkey(hex("687a66d90648f993867e121f4ddf9ddb01205584"));
    ASSERT_EQ(generate_DSAKey(&pub, &prv, Input(Bytes(20)), xkey, kkey, 1), CRYPT_OK);
    EXPECT_EQ(hexOf(prv.x[0]), "2070B3223DBA372FDE1C0FFC7B2E3B498B260614");
    EXPECT_EQ(hexOf(prv.k), "358DAD571462710F50E254CF1A376B2BDEAADFBF");

    ASSERT_EQ(PubSignDSAWithRandom(&signature, kMessage, &prv, CRYPT_HASH_SHA1, &prv.k), CRYPT_OK);
    EXPECT_EQ(hexOf(signature.r), "8BAC1AB66410435CB7181F95B16AB97C92B341C0");
    EXPECT_EQ(hexOf(signature.s), "41E2345F1F56DF2458F426D155B4BA2DB6DCD8C8");
    EXPECT_EQ(hexOf(prv.r), hexOf(signature.r));
    EXPECT_EQ(verdict(), CRYPT_VERIFY_VALID);

    // With this q, about a third of all nonces have 160 bits, and as many have 158 or fewer.
    std::set<int> nonceBits;
    // Signing leaves the inverse of its nonce in prv.kInv, so inverting again modulo q recovers k.
    // q begins with C7, about 0.78 * 2^160, so 160-bit values make up 0.28 / 0.78 of the range.
    // The chance that 80 rounds miss one of the three lengths is far below one in a billion.
    for (int round = 0; round < 80; ++round) {
        ASSERT_EQ(sign(), CRYPT_OK);
        const Bn k(BN_mod_inverse(nullptr, bn(prv.kInv).get(), bn(prv.q).get(), bnContext()));
        nonceBits.insert(std::max(158, BN_num_bits(k.get())));
    }
    EXPECT_EQ(nonceBits, (std::set{158, 159, 160}));
}

// k and k + q give one r and one s, so a caller's nonce outside 1 to q - 1 signs nothing.
TEST_F(Dsa, CallersNonceMustLieBelowTheOrder) {
    ASSERT_EQ(PubkeyGenDSA(&pub, &prv, 512, 1), CRYPT_OK);
    const auto withNonce = [&](const _KLongInteger& k) {
        return PubSignDSAWithRandom(&signature, kMessage, &prv, CRYPT_HASH_SHA1, &k);
    };
    ASSERT_EQ(withNonce(number("1")), CRYPT_OK);
    EXPECT_EQ(verdict(), CRYPT_VERIFY_VALID);
    for (const _KLongInteger& k : noncesOutside(pub.q)) {
        EXPECT_EQ(withNonce(k), CRYPT_ERR_SIGNATURE) << hexOf(k).size();
    }
}

// y + p names the key y to a careless verifier.
TEST_F(Dsa, KeyOutsideItsFieldVerifiesNothing) {
    ASSERT_EQ(PubkeyGenDSA(&pub, &prv, 512, 1), CRYPT_OK);
    ASSERT_EQ(sign(), CRYPT_OK);
    ASSERT_EQ(verdict(), CRYPT_VERIFY_VALID);
    const _KLongInteger y = pub.y[0];
    // Both sums equal y modulo p, so the verification equation still holds for them, and it takes
    // a range check on y to reject the key.
    for (const _KLongInteger& high : {sum(y, pub.p), sum(sum(y, pub.p), pub.p)}) {
        pub.y[0] = high;
        EXPECT_EQ(verdict(), CRYPT_VERIFY_INVALID);
    }
}

TEST_F(Dsa, GeneratedKeysInteroperateWithOpenSsl) {
    ASSERT_EQ(PubKeyGenPair(&pub, &prv, 1024, CRYPT_SCHEME_DSA | CRYPT_OP_KEYGEN, 0, 10), CRYPT_OK);
    const platform::CHandle<DSA, DSA_free> peer(DSA_new());
    // The set0 calls take ownership of the numbers, hence release(); freeing them here as well
    // would free them twice.
    DSA_set0_pqg(peer.get(), bn(pub.p).release(), bn(pub.q).release(), bn(pub.g).release());
    DSA_set0_key(peer.get(), bn(pub.y[9]).release(), bn(prv.x[9]).release());
    EXPECT_EQ(DSA_bits(peer.get()), 1024);

    // The whole of a longer digest counts, where OpenSSL would cut it.
    signature.keyIndex = 9;
    ASSERT_EQ(sign(CRYPT_HASH_SHA256), CRYPT_OK);
    // Signing uses e modulo q alone. Reduced first, the 256-bit digest fits the 20 bytes of q, and
    // OpenSSL has nothing left to cut.
    const Bn e = bn(number(platform::toHex(digest(EVP_sha256(), kMessage.bytes()))));
    BN_mod(e.get(), e.get(), bn(pub.q).get(), bnContext());
    const PeerSignature ours(DSA_SIG_new());
    DSA_SIG_set0(ours.get(), bn(signature.r).release(), bn(signature.s).release());
    EXPECT_EQ(DSA_do_verify(bytesOf(number(e.get()), 20).data(), 20, ours.get(), peer.get()), 1);

    const PeerSignature theirs(
        DSA_do_sign(digest(EVP_sha1(), kMessage.bytes()).data(), 20, peer.get()));
    const BIGNUM* r = nullptr;
    const BIGNUM* s = nullptr;
    DSA_SIG_get0(theirs.get(), &r, &s);
    signature = {number(r), number(s), 9};
    EXPECT_EQ(verdict(), CRYPT_VERIFY_VALID);
    // Slot 8 holds another of the ten keys, so the unchanged r and s must fail there.
    signature.keyIndex = 8;
    EXPECT_EQ(verdict(), CRYPT_VERIFY_INVALID);
}

TEST_F(Dsa, RefusesWhatLiesOutsideItsSlotsOrTheApprovedMode) {
    ASSERT_EQ(PubkeyGenDSA(&pub, &prv, 512, 1), CRYPT_OK);
    // Slot 1 exists but was not filled, while 10 is one past the last slot; both are refused with
    // the same code.
    signature.keyIndex = 1;
    EXPECT_EQ(sign(), CRYPT_ERR_INVALID_PARAMETER);
    signature.keyIndex = 10;
    EXPECT_EQ(sign(), CRYPT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(verdict(), -CRYPT_ERR_INVALID_PARAMETER);
    const Input seed(Bytes(20, 1));
    EXPECT_EQ(generate_DSAKey(&pub, &prv, seed, seed, seed, 11), CRYPT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(PubkeyGenDSA(&pub, &prv, 1024, 0), CRYPT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(PubkeyGenDSA(&pub, &prv, 1000, 1), CRYPT_ERR_INVALID_PARAMETER);
    // keyIndex is still 10 from above, so the results below also show that the mode is checked
    // before the slot.
    SetModuleOperateMode_APPROVED();
    EXPECT_EQ(PubkeyGenDSA(&pub, &prv, 1024, 1), CRYPT_ERR_OPERATE_MODE);
    EXPECT_EQ(sign(), CRYPT_ERR_OPERATE_MODE);
    EXPECT_EQ(verdict(), -CRYPT_ERR_OPERATE_MODE);
}

}  // namespace
}  // namespace test
