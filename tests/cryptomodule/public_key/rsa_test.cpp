/*
 * Checks the module's RSA signing, verification, encryption, decryption and key generation against
 * OpenSSL, which holds the same key as key.peer. The fixture makes a 1024-bit key for each test,
 * in a plain and a CRT private record beside the public one, and tests may replace or damage it.
 * Results without randomness are compared byte for byte; randomised ones are opened by the other
 * side or taken apart by hand. Blinding and the operating mode are settings of the whole module,
 * not of a key, so they have to be set before the calls that depend on them.
 */
#include <gtest/gtest.h>

#include <thread>

#include "tests/cryptomodule/public_key/support.h"
#include "tests/support/files.h"

namespace test {
namespace {

constexpr int kSize = 128;
const Input kMessage("Pay the bearer");

class Rsa : public NonApprovedTest {
protected:
    // Runs `work` with the key in both forms, blinded and not.
    template <typename Work>
    static void inEveryForm(RsaKey& key, Work work) {
        // The work runs four times in all, and blinding is left off when the loop ends. The flag
        // has to match the record passed, since a void pointer carries no type.
        for (const auto setBlinding : {SetKeyBlindingMode_ON, SetKeyBlindingMode_OFF}) {
            setBlinding();
            work(&key.plain, 0);
            work(&key.crt, CRYPT_RSA_CRT);
        }
    }

    template <typename Operation>
    Bytes byPeer(Operation operation, ByteView input, int padding) const {
        Bytes out(kSize);
        const int size = static_cast<int>(input.size());
        // The operation fills the buffer before it is shrunk to the length returned. OpenSSL's -1
        // for a failure becomes an empty result, which then differs from what a caller expects.
        // The buffer of kSize bytes suits only keys of up to 1024 bits.
        out.resize(std::max(0, operation(size, input.data(), out.data(), key.peer.get(), padding)));
        return out;
    }

    int verdict(AlgorithmID scheme, ByteView signature, AlgorithmID hashId) const {
        const Input record(signature);
        return verdictOf(scheme, static_cast<const _KOctetString*>(record), &key.pub, kMessage,
                         hashId);
    }

    RsaKey key{8 * kSize};
};

// The module's mask for SHA-256: SHA-1 blocks, each followed by twelve zeros.
void unmask(std::span<uint8_t> data, ByteView seed) {
    for (size_t i = 0; i < data.size(); ++i) {
        // The input is the seed and a four-byte big-endian counter that steps once per 32 bytes.
        // The seed is read again for every byte, so it must not overlap the data being changed.
        Bytes input = platform::toBytes(seed);
        input.insert(input.end(), {0, 0, 0, static_cast<uint8_t>(i / 32)});
        // For i = 40 the counter is 1 and byte 8 of that SHA-1 is used; for i = 52 to 63 the data
        // stays as it is. XOR undoes itself, so the same call would also apply the mask.
        data[i] ^= i % 32 < 20 ? digest(EVP_sha1(), input)[i % 32] : 0;
    }
}

TEST_F(Rsa, SignaturesEqualOpenSsls) {
    const std::pair<AlgorithmID, const EVP_MD*> hashes[] = {{CRYPT_HASH_MD5, EVP_md5()},
                                                            {CRYPT_HASH_SHA1, EVP_sha1()},
                                                            {CRYPT_HASH_SHA256, EVP_sha256()},
                                                            {CRYPT_HASH_SHA384, EVP_sha384()},
                                                            {CRYPT_HASH_SHA512, EVP_sha512()}};
    for (const int bits : {1024, 1536, 2048, 2560, 3072, 4096}) {
        key = RsaKey(bits);
        for (const auto& hash : hashes) {
            const Bytes value = digest(hash.second, kMessage.bytes());
            Bytes expected(bits / 8);
            unsigned size = 0;
            // PKCS #1 v1.5 signatures use no randomness, so all forms of the key have to give
            // exactly these bytes.
            RSA_sign(EVP_MD_type(hash.second), value.data(), value.size(), expected.data(), &size,
                     key.peer.get());
            inEveryForm(key, [&](void* prv, uint32_t flags) {
                Output out;
                ASSERT_EQ(
                    PubSign(out, kMessage, prv, &key.pub, CRYPT_SCHEME_RSA_V15, flags, hash.first),
                    CRYPT_OK);
                EXPECT_EQ(out.bytes(), expected);
            });
            Output out;
            ASSERT_EQ(NonHashPubSignRSACRT(out, Input(value), &key.crt, hash.first), CRYPT_OK);
            EXPECT_EQ(out.bytes(), expected);
            EXPECT_EQ(verdict(CRYPT_SCHEME_RSA_V15, expected, hash.first), CRYPT_VERIFY_VALID);
        }
    }
}

// Every width of the arithmetic's loops, their groups of limbs and what the groups leave over,
// in the primes and in n, on whichever path the processor and the environment choose. The CRT
// record holds only moduli of an even number of words.
class RsaOfEverySize : public Rsa, public ::testing::WithParamInterface<int> {};

TEST_P(RsaOfEverySize, SignsAndVerifiesAsOpenSsl) {
    const Bytes value = digest(EVP_sha256(), kMessage.bytes());
    const int bits = GetParam();
    key = RsaKey(bits);
    Bytes expected(bits / 8);
    unsigned size = 0;
    RSA_sign(NID_sha256, value.data(), value.size(), expected.data(), &size, key.peer.get());
    for (const auto setBlinding : {SetKeyBlindingMode_ON, SetKeyBlindingMode_OFF}) {
        setBlinding();
        for (const bool crt : {false, true}) {
            // Words have 32 bits: 1056 bits make 33 words and are left to the plain record, 1088
            // bits make 34 and run in both.
            if (crt && bits % 64 != 0) {
                continue;
            }
            Output out;
            ASSERT_EQ(
                PubSign(out, kMessage, crt ? static_cast<void*>(&key.crt) : &key.plain, &key.pub,
                        CRYPT_SCHEME_RSA_V15, crt ? CRYPT_RSA_CRT : 0, CRYPT_HASH_SHA256),
                CRYPT_OK)
                << bits;
            EXPECT_EQ(out.bytes(), expected) << bits;
        }
    }
    EXPECT_EQ(verdict(CRYPT_SCHEME_RSA_V15, expected, CRYPT_HASH_SHA256), CRYPT_VERIFY_VALID)
        << bits;
    expected[bits / 16] ^= 0x10;
    EXPECT_EQ(verdict(CRYPT_SCHEME_RSA_V15, expected, CRYPT_HASH_SHA256), CRYPT_VERIFY_INVALID)
        << bits;
}

INSTANTIATE_TEST_SUITE_P(Bits, RsaOfEverySize, ::testing::Range(1024, 4096 + 32, 32));

TEST_F(Rsa, Has160SignatureCarriesItsDigestInfo) {
    Output out(kSize);
    ASSERT_EQ(PubSignRSACRT(out, Input("abc"), &key.crt, CRYPT_HASH_HAS160), CRYPT_OK);
    // Removing the padding leaves what was signed: an 18-byte prefix and the 20-byte hash of
    // "abc". OpenSSL has no HAS-160 to make a signature to compare with.
    EXPECT_EQ(byPeer(RSA_public_decrypt, out.bytes(), RSA_PKCS1_PADDING),
              hex("3024 300c 0608 2a831a8c9a440102 0500 0414"
                  "975e810488cf2a3d49838478124afce4b1c78804"));
}

TEST_F(Rsa, PssWithSha1IsAcceptedByOpenSsl) {
    const Bytes hash = digest(EVP_sha1(), kMessage.bytes());
    const auto expectAccepted = [&](const Output& out) {
        const Bytes block = byPeer(RSA_public_decrypt, out.bytes(), RSA_NO_PADDING);
        // PSS salts each signature, so there are no fixed bytes to compare and OpenSSL judges the
        // block instead. 20 is the salt length, equal to the size of a SHA-1 hash.
        EXPECT_EQ(RSA_verify_PKCS1_PSS(key.peer.get(), hash.data(), EVP_sha1(), block.data(), 20),
                  1);
    };
    Output out(kSize);
    inEveryForm(key, [&](void* prv, uint32_t flags) {
        ASSERT_EQ(
            PubSign(out, kMessage, prv, &key.pub, CRYPT_SCHEME_RSA_V21, flags, CRYPT_HASH_SHA1),
            CRYPT_OK);
        expectAccepted(out);
    });
    ASSERT_EQ(NonHashPubSignRSA_PSS(out, Input(hash), &key.plain, nullptr, CRYPT_HASH_SHA1), 0);
    expectAccepted(out);
    uint8_t result = 0;
    EXPECT_EQ(NonHashPubVerifyRSA_PSS(&result, out, &key.pub, Input(hash), CRYPT_HASH_SHA1), 0);
    EXPECT_EQ(result, CRYPT_VERIFY_VALID);
}

TEST_F(Rsa, PssAndOaepMaskWithSha1WhateverTheHash) {
    Output out(kSize);
    ASSERT_EQ(PubSignRSACRT_PSS(out, kMessage, &key.crt, CRYPT_HASH_SHA256), CRYPT_OK);
    EXPECT_EQ(verdict(CRYPT_SCHEME_RSA_V21, out.bytes(), CRYPT_HASH_SHA256), CRYPT_VERIFY_VALID);
    Bytes block = byPeer(RSA_public_decrypt, out.bytes(), RSA_NO_PADDING);
    // A block of 128 bytes holds 95 masked bytes, the 32-byte hash from 95 to 126 and a trailer
    // byte. The 32-byte salt ends the masked part, at 63 to 94. OpenSSL's check with SHA-256 would
    // expect a different mask, so the block is taken apart here.
    const Bytes saltedHash(block.begin() + 95, block.end() - 1);
    unmask(std::span(block).first(95), saltedHash);
    Bytes salted = digest(EVP_sha256(), kMessage.bytes());
    // PSS hashes eight zero bytes, the message's hash and the salt; the result has to equal the
    // hash found in the block.
    salted.insert(salted.begin(), 8, 0);
    salted.insert(salted.end(), &block[63], &block[95]);
    EXPECT_EQ(digest(EVP_sha256(), salted), saltedHash);

    // OAEP spends two hashes and two bytes: 128 - 2 * 32 - 2 = 62, which is kSize - 66.
    const Bytes longest(kSize - 66, 7);
    ASSERT_EQ(PubEncRSA_PKCS1_OAEP(out, Input(longest), CRYPT_HASH_SHA256, &key.pub), CRYPT_OK);
    block = byPeer(RSA_private_decrypt, out.bytes(), RSA_NO_PADDING);
    // The block is a zero byte, 32 bytes of masked seed and 95 of masked data. The seed's mask
    // comes from the data while it is still masked, so the seed has to be recovered first and then
    // used to unmask the data.
    unmask(std::span(block).subspan(1, 32), std::span(block).subspan(33));
    unmask(std::span(block).subspan(33), std::span(block).subspan(1, 32));
    // The hash of the empty label, the byte 1 and the message take 32 + 1 + 62 = 95 bytes, so the
    // longest message leaves no zero padding in between.
    Bytes expected = digest(EVP_sha256(), {});
    expected.push_back(1);
    expected.insert(expected.end(), longest.begin(), longest.end());
    EXPECT_EQ(Bytes(block.begin() + 33, block.end()), expected);
    Output plain(kSize);
    EXPECT_EQ(PubdecryptRSACRT_PKCS1_OAEP(plain, out, CRYPT_HASH_SHA1, &key.crt),
              CRYPT_VERIFY_INVALID);
    EXPECT_EQ(PubdecryptRSACRT_PKCS1_OAEP(plain, out, CRYPT_HASH_SHA256, &key.crt), CRYPT_OK);
    EXPECT_EQ(plain.bytes(), longest);
}

TEST_F(Rsa, EncryptionInteroperatesUpToTheLongestMessage) {
    struct Case {
        AlgorithmID scheme;
        int padding;
        size_t longest;
    };
    for (const Case& c : {Case{CRYPT_SCHEME_RSA_V15, RSA_PKCS1_PADDING, kSize - 11},
                          Case{CRYPT_SCHEME_RSA_V21, RSA_PKCS1_OAEP_PADDING, kSize - 42}}) {
        Output out(kSize);
        // The short message begins with the bytes 0 and 1, which are also the separators that end
        // the padding of v1.5 and OAEP; unpadding has to stop at the first separator and keep
        // them.
        for (const Bytes& message : {Bytes{0, 1, 0}, Bytes(c.longest, 1)}) {
            ASSERT_EQ(PubEnc(out, Input(message), &key.pub, c.scheme, CRYPT_HASH_SHA1), CRYPT_OK);
            EXPECT_EQ(byPeer(RSA_private_decrypt, out.bytes(), c.padding), message);
            const Input ciphertext(byPeer(RSA_public_encrypt, message, c.padding));
            inEveryForm(key, [&](void* prv, uint32_t flags) {
                // OAEP takes the identifier of MD5 to mean SHA-1.
                Output plain;
                ASSERT_EQ(PubDec(plain, ciphertext, prv, &key.pub, c.scheme, flags, CRYPT_HASH_MD5),
                          CRYPT_OK);
                EXPECT_EQ(plain.bytes(), message);
            });
        }
        EXPECT_EQ(PubEnc(out, Input(Bytes(c.longest + 1)), &key.pub, c.scheme, CRYPT_HASH_SHA1),
                  CRYPT_ERR_PLAINTEXT_LENGTH);
    }
}

// Blocks of ceil(bits / 8) bytes and PSS over bits - 1 bits (RFC 8017), for moduli of any length.
// A CRT record holds halves of the modulus's words, so an odd number of words is refused.
TEST_F(Rsa, ModuliOfEveryLengthInteroperateWithOpenSsl) {
    const Bytes hash = digest(EVP_sha1(), kMessage.bytes());
    // In 32-bit words these take 33, 64, 64, 65 and 94. With 1025 bits a signature has 129 bytes
    // but its PSS encoding has 1024 bits, or 128 bytes, so the block starts with a zero byte.
    for (const int bits : {1025, 2040, 2047, 2056, 3000}) {
        SCOPED_TRACE(bits);
        key = RsaKey(bits);
        // Taken only after the key is replaced, as the pointer belongs to the key.
        RSA* peer = key.peer.get();
        ASSERT_EQ(RSA_bits(peer), bits);
        const auto size = static_cast<size_t>(RSA_size(peer));
        const auto byPeerOfSize = [&](auto operation, ByteView input, int padding) {
            Bytes out(size);
            const int length =
                operation(static_cast<int>(input.size()), input.data(), out.data(), peer, padding);
            out.resize(std::max(0, length));
            return out;
        };
        const auto verdictOn = [&](AlgorithmID scheme, const Bytes& signature, AlgorithmID id) {
            const Input record(signature);
            return verdictOf(scheme, static_cast<const _KOctetString*>(record), &key.pub, kMessage,
                             id);
        };

        Bytes v15(size);
        unsigned v15Size = 0;
        RSA_sign(NID_sha1, hash.data(), hash.size(), v15.data(), &v15Size, peer);
        EXPECT_EQ(verdictOn(CRYPT_SCHEME_RSA_V15, v15, CRYPT_HASH_SHA1), CRYPT_VERIFY_VALID);
        Bytes encoded(size);
        RSA_padding_add_PKCS1_PSS(peer, encoded.data(), hash.data(), EVP_sha1(), 20);
        const Bytes pss = byPeerOfSize(RSA_private_encrypt, encoded, RSA_NO_PADDING);
        EXPECT_EQ(verdictOn(CRYPT_SCHEME_RSA_V21, pss, CRYPT_HASH_SHA1), CRYPT_VERIFY_VALID);

        const bool halves = key.pub.n.length % 2 == 0;
        // Whether or not the values would fit half of the words.
        for (const int words : {key.pub.n.length / 2, key.pub.n.length / 2 + 1}) {
            _kstKeyRSAPrvCRT crt = key.crt;
            crt.dP.length = crt.dQ.length = crt.qInv.length = words;
            Output out;
            EXPECT_EQ(
                PubSignRSACRT(out, kMessage, &crt, CRYPT_HASH_SHA1),
                halves && words == key.pub.n.length / 2 ? CRYPT_OK : CRYPT_ERR_INVALID_PARAMETER);
        }
        for (const auto& [prv, flags] : {std::pair<void*, uint32_t>(&key.plain, 0),
                                         std::pair<void*, uint32_t>(&key.crt, CRYPT_RSA_CRT)}) {
            if (flags == CRYPT_RSA_CRT && !halves) {
                continue;
            }
            Output out;
            ASSERT_EQ(
                PubSign(out, kMessage, prv, &key.pub, CRYPT_SCHEME_RSA_V15, flags, CRYPT_HASH_SHA1),
                CRYPT_OK);
            EXPECT_EQ(out.bytes(), v15);
            // The top bits of PSS's block are cleared by a mask that differs every time.
            for (int round = 0; round < 8; ++round) {
                Output signature;
                ASSERT_EQ(PubSign(signature, kMessage, prv, &key.pub, CRYPT_SCHEME_RSA_V21, flags,
                                  CRYPT_HASH_SHA1),
                          CRYPT_OK);
                ASSERT_EQ(signature.bytes().size(), size);
                const Bytes block =
                    byPeerOfSize(RSA_public_decrypt, signature.bytes(), RSA_NO_PADDING);
                EXPECT_EQ(RSA_verify_PKCS1_PSS(peer, hash.data(), EVP_sha1(), block.data(), 20), 1);
            }
            for (const auto& [scheme, padding, overhead] :
                 {std::tuple(CRYPT_SCHEME_RSA_V15, RSA_PKCS1_PADDING, 11),
                  std::tuple(CRYPT_SCHEME_RSA_V21, RSA_PKCS1_OAEP_PADDING, 42)}) {
                const Bytes message(size - overhead, 7);
                Output ciphertext;
                ASSERT_EQ(PubEnc(ciphertext, Input(message), &key.pub, scheme, CRYPT_HASH_SHA1),
                          CRYPT_OK);
                EXPECT_EQ(byPeerOfSize(RSA_private_decrypt, ciphertext.bytes(), padding), message);
                const Input theirs(byPeerOfSize(RSA_public_encrypt, message, padding));
                Output plain;
                ASSERT_EQ(PubDec(plain, theirs, prv, &key.pub, scheme, flags, CRYPT_HASH_SHA1),
                          CRYPT_OK);
                EXPECT_EQ(plain.bytes(), message);
            }
        }
    }
}

TEST_F(Rsa, SignatureCountsByValueAndMustBeBelowTheModulus) {
    Output out(kSize);
    ASSERT_EQ(PubSignRSACRT(out, kMessage, &key.crt, CRYPT_HASH_SHA1), CRYPT_OK);
    const _KLongInteger s = number(platform::toHex(out.bytes()));
    EXPECT_EQ(verdict(CRYPT_SCHEME_RSA_V15, bytesOf(s, kSize + 1), CRYPT_HASH_SHA1),
              CRYPT_VERIFY_VALID);
    // s + n leaves the same remainder as s, so the arithmetic alone would accept it; it has to be
    // refused by its range. Being below 2n, it fits in 129 bytes.
    EXPECT_EQ(verdict(CRYPT_SCHEME_RSA_V15, bytesOf(sum(s, key.pub.n), kSize + 1), CRYPT_HASH_SHA1),
              CRYPT_VERIFY_INVALID);
    EXPECT_EQ(verdict(CRYPT_SCHEME_RSA_V21, bytesOf(key.pub.n, kSize), CRYPT_HASH_SHA1),
              CRYPT_VERIFY_INVALID);
    // No PSS encoding at all: a code, and no verdict.
    EXPECT_EQ(verdict(CRYPT_SCHEME_RSA_V21, Bytes{1}, CRYPT_HASH_SHA1), -CRYPT_VERIFY_INVALID);
}

// Run under the thread sanitizer too: one key, and nothing else, is shared.
TEST_F(Rsa, ThreadsSignAndDecryptWithOneKeyAtOnce) {
    // Set before the threads start, because the mode is shared by all of them.
    SetKeyBlindingMode_ON();
    std::vector<std::jthread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([this, thread] {
            // Each thread has its own length and byte value, such as three bytes of 2 in thread 2,
            // so a result that strayed between threads would be noticed.
            const Bytes message(1 + thread, static_cast<uint8_t>(thread));
            for (int round = 0; round < 10; ++round) {
                Output signature(kSize);
                ASSERT_EQ(PubSignRSACRT_PSS(signature, kMessage, &key.crt, CRYPT_HASH_SHA1), 0);
                EXPECT_EQ(verdict(CRYPT_SCHEME_RSA_V21, signature.bytes(), CRYPT_HASH_SHA1),
                          CRYPT_VERIFY_VALID);
                Output ciphertext(kSize);
                Output plain(kSize);
                ASSERT_EQ(
                    PubEncRSA_PKCS1_OAEP(ciphertext, Input(message), CRYPT_HASH_SHA1, &key.pub),
                    CRYPT_OK);
                ASSERT_EQ(PubdecryptRSA_PKCS1_OAEP(plain, ciphertext, CRYPT_HASH_SHA1, &key.plain,
                                                   &key.pub),
                          CRYPT_OK);
                EXPECT_EQ(plain.bytes(), message);
            }
        });
    }
}

// What is kept of a modulus from one call to the next never stands in for the primes of the
// call, and more keys than are kept take turns.
TEST_F(Rsa, KeysSignAlikeWhateverWasSignedBefore) {
    const auto signature = [](const _kstKeyRSAPrvCRT& crt) {
        Output out(kSize);
        EXPECT_EQ(PubSignRSACRT(out, kMessage, &crt, CRYPT_HASH_SHA1), CRYPT_OK);
        return out.bytes();
    };
    const Bytes expected = signature(key.crt);
    // Exchanging the primes along with their exponents, and taking the inverse of p modulo q,
    // describes the same n and d, so the signature must not change.
    _kstKeyRSAPrvCRT swapped = key.crt;
    std::swap(swapped.p, swapped.q);
    std::swap(swapped.dP, swapped.dQ);
    const Bn inverse(
        BN_mod_inverse(nullptr, bn(key.crt.p).get(), bn(key.crt.q).get(), bnContext()));
    swapped.qInv = number(inverse.get());
    // The inverse may have leading zero words, but its length has to be that of the other CRT
    // values; a shorter one is refused.
    swapped.qInv.length = key.crt.dP.length;
    EXPECT_EQ(signature(swapped), expected);
    EXPECT_EQ(signature(key.crt), expected);

    std::vector<RsaKey> others;
    for (int i = 0; i < 20; ++i) {
        others.emplace_back(8 * kSize);
    }
    // In the second round each key comes back after the other nineteen have signed.
    for (int round = 0; round < 2; ++round) {
        for (const RsaKey& other : others) {
            const Input record(signature(other.crt));
            EXPECT_EQ(verdictOf(CRYPT_SCHEME_RSA_V15, static_cast<const _KOctetString*>(record),
                                &other.pub, kMessage, CRYPT_HASH_SHA1),
                      CRYPT_VERIFY_VALID);
        }
    }
}

TEST_F(Rsa, WrongCrtResultIsWithheld) {
    // With dP wrong, the result is still right modulo q but not modulo p, and such a signature
    // would give away a factor of n.
    key.crt.dP.data[3] ^= 1;
    // A bare record with no buffer, so that data staying null shows nothing was handed out.
    _KOctetString out{};
    EXPECT_EQ(PubSignRSACRT(&out, kMessage, &key.crt, CRYPT_HASH_SHA1), CRYPT_ERR_SIGNATURE);
    EXPECT_EQ(out.data, nullptr);
}

TEST_F(Rsa, BadArgumentsGetTheirCodes) {
    Output out(kSize);
    const AlgorithmID sha1 = CRYPT_HASH_SHA1;
    // Padding takes at least 11 bytes and SHA-1's prefix 15, which leaves 128 - 26 = 102. Those
    // just fit, one more does not.
    EXPECT_EQ(NonHashPubSignRSACRT(out, Input(Bytes(kSize - 26)), &key.crt, sha1), CRYPT_OK);
    EXPECT_EQ(NonHashPubSignRSACRT(out, Input(Bytes(kSize - 25)), &key.crt, sha1), 123);
    EXPECT_EQ(NonHashPubSignRSACRT_PSS(out, Input(Bytes(19)), &key.crt, sha1), 122);
    // SHA-512 needs two times 64 bytes and 2 more, 130 in all, and a block has 128.
    EXPECT_EQ(PubSignRSACRT_PSS(out, kMessage, &key.crt, CRYPT_HASH_SHA512), 122);
    EXPECT_EQ(PubSignRSACRT_PSS(out, kMessage, &key.crt, CRYPT_HASH_HAS160), 120);
    EXPECT_EQ(PubSignRSA(out, kMessage, &key.plain, nullptr, sha1), 122);
    EXPECT_EQ(PubdecryptRSACRT_PKCS1_V15(out, Input(Bytes(kSize - 1)), &key.crt), 124);
    // The length is right, but the number is 2^1024 - 1, which is not below any 1024-bit modulus.
    EXPECT_EQ(PubdecryptRSACRT_PKCS1_V15(out, Input(Bytes(kSize, 0xFF)), &key.crt), 19);
    EXPECT_EQ(PubEnc(out, kMessage, &key.pub, CRYPT_SCHEME_ECDSA, sha1), 120);
    EXPECT_EQ(PubSign(out, kMessage, &key.plain, &key.pub, 0x6000030, 0, sha1), 120);

    // A record with more words than its modulus needs makes blocks of the modulus's length.
    _KeyRSAPub padded = key.pub;
    ++padded.n.length;
    ASSERT_EQ(PubEncRSA_PKCS1_V15(out, kMessage, &padded), CRYPT_OK);
    EXPECT_EQ(byPeer(RSA_private_decrypt, out.bytes(), RSA_PKCS1_PADDING), kMessage.bytes());
    --key.crt.qInv.length;
    EXPECT_EQ(PubSignRSACRT(out, kMessage, &key.crt, sha1), 122);

    // From here the mode decides: even a 14-byte ciphertext, far too short for the key, gives 203
    // and not a length error.
    SetModuleOperateMode_APPROVED();
    EXPECT_EQ(PubEncRSA_PKCS1_V15(out, kMessage, &key.pub), 203);
    EXPECT_EQ(PubdecryptRSA_PKCS1_V15(out, kMessage, &key.plain, &key.pub), 203);
    EXPECT_EQ(PubSignRSA(out, kMessage, &key.plain, &key.pub, CRYPT_HASH_MD5), 203);
}

TEST_F(Rsa, GeneratedKeysPassOpenSslsCheck) {
    constexpr AlgorithmID kId = CRYPT_SCHEME_RSA_V21 | CRYPT_OP_KEYGEN;
    for (const uint32_t mode :
         {CRYPT_RSA_RANDOM_PRIMES, CRYPT_RSA_STRONG_PRIMES, CRYPT_RSA_X931_PRIMES}) {
        // About once in 33,000 the exponent does not suit the primes.
        ReturnCode code = CRYPT_ERR_PRIME_GENERATION;
        // Only a failed prime generation is tried again; another code ends the loop and fails the
        // assertion. Starting with that code lets the first attempt run.
        for (int attempt = 0; attempt < 3 && code == CRYPT_ERR_PRIME_GENERATION; ++attempt) {
            code = PubKeyGenPair(&key.pub, &key.crt, 2048, kId, mode | CRYPT_RSA_CRT, 1);
        }
        ASSERT_EQ(code, CRYPT_OK);
        RSA* peer = key.peer.get();
        const _kstKeyRSAPrvCRT& crt = key.crt;
        // The set0 calls take over the numbers, so each Bn has to release its own or it would be
        // freed twice.
        RSA_set0_key(peer, bn(key.pub.n).release(), bn(key.pub.e).release(), bn(crt.d).release());
        RSA_set0_factors(peer, bn(crt.p).release(), bn(crt.q).release());
        RSA_set0_crt_params(peer, bn(crt.dP).release(), bn(crt.dQ).release(),
                            bn(crt.qInv).release());
        EXPECT_EQ(RSA_check_key(peer), 1);
        EXPECT_EQ(RSA_bits(peer), 2048);
        EXPECT_EQ(hexOf(key.pub.e), "010001");
    }
    ASSERT_EQ(PubKeyGenPair(&key.pub, &key.plain, 1024, kId, CRYPT_RSA_RANDOM_PRIMES, 1), CRYPT_OK);
    // data[15] is the top word of a 512-bit prime. The least top bytes allowed, 0xAA and 0xEA,
    // multiply to 170 * 234 = 39780, above 32768, so n has its full 1024 bits.
    EXPECT_EQ(key.plain.p.data[15] & 0xAA000000, 0xAA000000);
    EXPECT_EQ(key.plain.q.data[15] & 0xEA000000, 0xEA000000);
}

TEST_F(Rsa, KeyGenerationRefusesWhatItCannotMake) {
    EXPECT_EQ(PubkKeyGenRSA(&key.pub, &key.plain, 0x2000021, 1024), CRYPT_ERR_KEYGEN_MODE);
    EXPECT_EQ(PubkKeyGenRSACRT(&key.pub, &key.crt, 0x21, 1024), CRYPT_ERR_KEYGEN_MODE);
    for (const uint32_t bits : {0, 64, 1000, 8192}) {
        EXPECT_EQ(PubkKeyGenRSA(&key.pub, &key.plain, 0x22, bits), CRYPT_ERR_INVALID_PARAMETER);
    }
    // The message of the pairwise test does not fit such a key.
    EXPECT_EQ(PubkKeyGenRSA(&key.pub, &key.plain, 0x21, 512), CRYPT_ERR_KEYPAIR_TEST);
    // A failed pairwise test puts the whole module in its error state, so this case has to come
    // after the others.
    EXPECT_EQ(GetPowerUpSelfTestStatus(), SELFTEST_ERROR);
}

}  // namespace
}  // namespace test
