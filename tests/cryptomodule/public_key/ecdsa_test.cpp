/*
 * Checks ECDSA against OpenSSL, which acts as the peer that verifies our signatures and makes some
 * for us to verify. An EcdsaKey holds our key pair and the same key as an OpenSSL object, and the
 * tests sign with one side and check with the other. The remaining tests alter a copy of a key, a
 * signature or a nonce and expect a refusal, mostly after showing that the unaltered one works.
 */
#include <gtest/gtest.h>

#include <thread>

#include "tests/cryptomodule/public_key/support.h"

namespace test {
namespace {

using PeerSignature = platform::CHandle<ECDSA_SIG, ECDSA_SIG_free>;

const Input kMessage("Pay the bearer");

int verdict(const _SigECDSA& signature, const _KeyECDSAPub& pub,
            AlgorithmID hashId = CRYPT_HASH_SHA256) {
    return verdictOf(CRYPT_SCHEME_ECDSA, &signature, &pub, kMessage, hashId);
}

// The digest that OpenSSL, which cuts it to the order's bits, must get to sign the whole of ours.
Bytes peerDigest(const EcdsaKey& key, const EVP_MD* hash) {
    const Bytes whole = digest(hash, kMessage.bytes());
    const BIGNUM* order = EC_GROUP_get0_order(key.group());
    const Bn e(BN_bin2bn(whole.data(), static_cast<int>(whole.size()), nullptr));
    BN_mod(e.get(), e.get(), order, bnContext());
    // OpenSSL keeps as many leading bits of the digest as the order has and drops the rest. Moving
    // e up by the unused bits of the top byte makes it land back on e: an order of 521 bits fills
    // 66 bytes, or 528 bits, so the shift is 7, while for 256 bits it is 0.
    BN_lshift(e.get(), e.get(), 8 * BN_num_bytes(order) - BN_num_bits(order));
    return bytesOf(number(e.get()), BN_num_bytes(order));
}

bool peerAccepts(const EcdsaKey& key, const Bytes& hash, const _SigECDSA& signature) {
    const PeerSignature value(ECDSA_SIG_new());
    ECDSA_SIG_set0(value.get(), bn(signature.r).release(), bn(signature.s).release());
    return ECDSA_do_verify(hash.data(), static_cast<int>(hash.size()), value.get(),
                           key.peer.get()) == 1;
}

TEST(Ecdsa, GeneratedKeysInteroperateWithOpenSslOnEveryCurve) {
    for (const TableRow& row : tableRows()) {
        SCOPED_TRACE(row.name);
        EcdsaKey key(row.name);
        const auto generate = row.binary ? PubKeyGenECDSAF2m : PubKeyGenECDSAFp;
        ASSERT_EQ(generate(&key.pub, &key.prv, row.index), CRYPT_OK);
        // The private key goes in first, because setting the public point runs OpenSSL's key
        // check, which compares it with d * G when d is known. This call copies its argument, so
        // the temporary may go.
        EC_KEY_set_private_key(key.peer.get(), bn(key.prv.d).get());
        // This also checks that Q = d * G, with d below the order.
        ASSERT_TRUE(EC_KEY_set_public_key_affine_coordinates(key.peer.get(), bn(key.pub.Q.x).get(),
                                                             bn(key.pub.Q.y).get()));
        for (const auto& [hashId, hash] :
             {std::pair(CRYPT_HASH_SHA1, EVP_sha1()), std::pair(CRYPT_HASH_SHA512, EVP_sha512())}) {
            const Bytes e = peerDigest(key, hash);
            _SigECDSA ours;
            ASSERT_EQ(PubSign(&ours, kMessage, &key.prv, nullptr, CRYPT_SCHEME_ECDSA, 0, hashId),
                      0);
            EXPECT_TRUE(peerAccepts(key, e, ours));

            const PeerSignature signature(
                ECDSA_do_sign(e.data(), static_cast<int>(e.size()), key.peer.get()));
            const _SigECDSA theirs{number(ECDSA_SIG_get0_r(signature.get())),
                                   number(ECDSA_SIG_get0_s(signature.get()))};
            EXPECT_EQ(verdict(theirs, key.pub, hashId), CRYPT_VERIFY_VALID);
            EXPECT_EQ(verdict(theirs, key.pub, CRYPT_HASH_SHA256), CRYPT_VERIFY_INVALID);
        }
    }
}

TEST(Ecdsa, NoncesCoverTheWholeRange) {
    const EcdsaKey key("prime256v1");
    const Bytes hash = digest(EVP_sha256(), kMessage.bytes());
    const Bn n = bn(key.pub.curve.n);
    int topBitSet = 0;
    for (int round = 0; round < 64; ++round) {
        _SigECDSA signature;
        ASSERT_EQ(NonHashPubSignECDSA(&signature, Input(hash), &key.prv), CRYPT_OK);
        // Signing computes s = (e + r * d) / k modulo n, so k = (e + r * d) / s. Here k starts as
        // e, and term holds first r * d, then the inverse of s; the last product does the
        // reduction.
        const Bn k(BN_bin2bn(hash.data(), 32, nullptr));
        const Bn term(BN_new());
        BN_mul(term.get(), bn(signature.r).get(), bn(key.prv.d).get(), bnContext());
        BN_add(k.get(), k.get(), term.get());
        BN_mod_inverse(term.get(), bn(signature.s).get(), n.get(), bnContext());
        BN_mod_mul(k.get(), k.get(), term.get(), n.get(), bnContext());
        topBitSet += BN_is_bit_set(k.get(), 255);
    }
    // n lies just below 2^256, so about half of the nonces should have bit 255 set: 32 of 64, with
    // a standard deviation of 4. Both limits are nearly 7 deviations away, so uniform nonces pass,
    // while nonces that are too short leave the count at 0.
    EXPECT_GT(topBitSet, 4);
    EXPECT_LT(topBitSet, 60);
}

TEST(Ecdsa, GivenNonceIsUsedOnce) {
    const EcdsaKey key("prime256v1");
    const _KLongInteger one = number("1");
    const _KLongInteger empty{};
    _SigECDSA signature;
    const auto sign = [&](const _KLongInteger* k) {
        return PubSignECDSAWithRandom(&signature, kMessage, &key.prv, CRYPT_HASH_SHA256, k);
    };
    ASSERT_EQ(sign(&one), CRYPT_OK);
    // With k = 1 the point k * G is G itself, and its x is already below n, so r is that x.
    EXPECT_EQ(hexOf(signature.r), hexOf(key.pub.G.x));
    EXPECT_TRUE(peerAccepts(key, digest(EVP_sha256(), kMessage.bytes()), signature));
    // k mod n would sign as if it were k.
    _KLongInteger longest{};
    longest.length = CRYPT_LI_WORDS;
    std::ranges::fill(longest.data, 0xFFFFFFFF);
    // n is 0 and n + 1 is 1 modulo n, so the second would repeat the signature just accepted. The
    // third fills all the words an integer can hold.
    for (const _KLongInteger& k : {key.pub.curve.n, sum(key.pub.curve.n, one), longest}) {
        EXPECT_EQ(sign(&k), CRYPT_ERR_SIGNATURE) << hexOf(k).size();
        EXPECT_EQ(NonHashPubSignECDSAWithRandom(&signature, Input(Bytes(32, 1)), &key.prv, &k),
                  CRYPT_ERR_SIGNATURE);
    }
    EXPECT_EQ(sign(&empty), CRYPT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(sign(nullptr), CRYPT_ERR_INVALID_PARAMETER);
}

TEST(Ecdsa, ForgeriesAreInvalid) {
    EcdsaKey key("prime256v1");
    _SigECDSA signature;
    ASSERT_EQ(PubSignECDSA(&signature, kMessage, &key.prv, CRYPT_HASH_SHA256), CRYPT_OK);
    // s + n equals s modulo n, so a verifier that merely reduced it would accept a second form of
    // one signature.
    EXPECT_EQ(verdict({signature.r, sum(signature.s, key.pub.curve.n)}, key.pub),
              CRYPT_VERIFY_INVALID);
    // -s stands for n - s, which by the mathematics of ECDSA verifies as well as s does, so the
    // sign itself must lead to refusal.
    signature.s.sign = CRYPT_LI_NEGATIVE;
    EXPECT_EQ(verdict(signature, key.pub), CRYPT_VERIFY_INVALID);

    // Anyone could sign for a public key that was never filled in.
    key.prv.d = {};
    key.pub.Q = {};
    signature = {};
    ASSERT_EQ(NonHashPubSignECDSA(&signature, Input(Bytes(32, 1)), &key.prv),
              CRYPT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(verdict(signature, key.pub), CRYPT_VERIFY_INVALID);
}

// A key whose coordinate is not reduced names the same point to a careless verifier.
TEST(Ecdsa, KeyWithACoordinateOutsideTheFieldVerifiesNothing) {
    for (const char* name : {"prime256v1", "secp384r1", "secp521r1"}) {
        SCOPED_TRACE(name);
        const EcdsaKey key(name);
        const Bytes hash = digest(EVP_sha256(), kMessage.bytes());
        const PeerSignature peer(
            ECDSA_do_sign(hash.data(), static_cast<int>(hash.size()), key.peer.get()));
        const _SigECDSA signature{number(ECDSA_SIG_get0_r(peer.get())),
                                  number(ECDSA_SIG_get0_s(peer.get()))};
        ASSERT_EQ(verdict(signature, key.pub), CRYPT_VERIFY_VALID);
        const _KLongInteger& p = key.pub.curve.p;
        _KeyECDSAPub high = key.pub;
        // x + 5p still names x modulo p. On P-256 it spills into a ninth 32-bit word, but on P-521
        // it stays within the 17 words of p, so comparing lengths would not find it.
        high.Q.x = sum(sum(sum(sum(sum(key.pub.Q.x, p), p), p), p), p);
        EXPECT_EQ(verdict(signature, high), CRYPT_VERIFY_INVALID);
        high = key.pub;
        high.Q.y = sum(key.pub.Q.y, p);
        EXPECT_EQ(verdict(signature, high), CRYPT_VERIFY_INVALID);

        // Nor does a base point outside the field serve as the curve's.
        const _PointEC highBases[] = {{sum(key.pub.G.x, p), key.pub.G.y},
                                      {key.pub.G.x, sum(key.pub.G.y, p)}};
        for (const _PointEC& base : highBases) {
            high = key.pub;
            high.G = base;
            EXPECT_EQ(verdict(signature, high), CRYPT_VERIFY_INVALID);
            // The private key carries its own copy of the base point, so signing needs the check
            // as much as verifying does.
            _KeyECDSAPrv prv = key.prv;
            prv.G = base;
            _SigECDSA ours;
            EXPECT_EQ(NonHashPubSignECDSA(&ours, Input(hash), &prv), CRYPT_ERR_EC_POINT);
        }
    }
}

TEST(Ecdsa, PrivateValuesOutsideTheOrderAreRefused) {
    const EcdsaKey key("prime256v1");
    const _KLongInteger one = number("1");
    const _KLongInteger n = key.pub.curve.n;
    // d must lie in 1 to n - 1. The last value equals the real d modulo n and would otherwise sign
    // like it.
    for (const _KLongInteger& d : {_KLongInteger{}, number("0"), n, sum(key.prv.d, n)}) {
        SCOPED_TRACE(hexOf(d));
        _KeyECDSAPrv prv = key.prv;
        prv.d = d;
        _SigECDSA signature{};
        EXPECT_EQ(PubSignECDSA(&signature, kMessage, &prv, CRYPT_HASH_SHA256),
                  CRYPT_ERR_INVALID_PARAMETER);
        EXPECT_EQ(PubSignECDSAWithRandom(&signature, kMessage, &prv, CRYPT_HASH_SHA256, &one),
                  CRYPT_ERR_INVALID_PARAMETER);
        EXPECT_EQ(NonHashPubSignECDSA(&signature, Input(Bytes(32, 1)), &prv),
                  CRYPT_ERR_INVALID_PARAMETER);
        EXPECT_EQ(
            PubSign(&signature, kMessage, &prv, nullptr, CRYPT_SCHEME_ECDSA, 0, CRYPT_HASH_SHA256),
            CRYPT_ERR_INVALID_PARAMETER);
        // The signature was cleared before the four calls, so an empty r shows that the refused
        // calls wrote none.
        EXPECT_EQ(signature.r.length, 0);
    }
    _KeyECDSAPrv prv = key.prv;
    const Bn largest = bn(n);
    BN_sub_word(largest.get(), 1);
    prv.d = number(largest.get());
    _SigECDSA signature{};
    ASSERT_EQ(PubSignECDSA(&signature, kMessage, &prv, CRYPT_HASH_SHA256), CRYPT_OK);
}

// Run under the thread sanitizer too: the base point's table is made once and then only read.
TEST(Ecdsa, ThreadsSignWithOneKeyAtOnce) {
    const EcdsaKey key("prime256v1");
    // Declared after the key, the threads are destroyed first, and a jthread joins as it is
    // destroyed, so the key outlives its users.
    std::vector<std::jthread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([&key] {
            for (int round = 0; round < 10; ++round) {
                _SigECDSA signature;
                ASSERT_EQ(PubSignECDSA(&signature, kMessage, &key.prv, CRYPT_HASH_SHA256), 0);
                EXPECT_TRUE(peerAccepts(key, digest(EVP_sha256(), kMessage.bytes()), signature));
            }
        });
    }
}

TEST(Ecdsa, KeyGenerationKnowsOnlyTheBuiltInCurves) {
    EcdsaKey key("prime192v1");
    _KeyECDSAPub pub;
    // The 521 passed here does not choose the curve: the base point is expected to be that of
    // prime192v1.
    ASSERT_EQ(PubKeyGenPair(&pub, &key.prv, 521, CRYPT_SCHEME_ECDSA | CRYPT_OP_KEYGEN, 0, 1), 0);
    EXPECT_EQ(hexOf(pub.G.y), hexOf(key.pub.G.y));
    EXPECT_EQ(PubKeyGenECDSAGFp(&pub, &key.prv, 256), CRYPT_ERR_NOT_IMPLEMENTED);
    EXPECT_EQ(PubKeyGenECDSAFp(&pub, &key.prv, 15), CRYPT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(PubKeyGenECDSAFp(&pub, &key.prv, -1), CRYPT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(PubKeyGenECDSAF2m(&pub, &key.prv, 19), CRYPT_ERR_INVALID_PARAMETER);
}

}  // namespace
}  // namespace test
