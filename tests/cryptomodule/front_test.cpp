// The front over the module's exports, against OpenSSL as the outside reference.
#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>

#include "cryptomodule/api/module.h"
#include "cryptomodule/front/digest.h"
#include "cryptomodule/front/failure.h"
#include "cryptomodule/front/kcdsa.h"
#include "cryptomodule/front/rsa.h"
#include "platform/c_handle.h"

namespace test {
namespace {

using platform::Bytes;
using platform::ByteView;
using Key = platform::CHandle<EVP_PKEY, EVP_PKEY_free>;
using Context = platform::CHandle<EVP_PKEY_CTX, EVP_PKEY_CTX_free>;

// Starts as the toolkit runs the module: self-tests passed, the approved mode off.
class Front : public testing::Test {
protected:
    // Finalize comes first so that the self-tests run anew whatever state an earlier test left,
    // such as a simulated failure. The mode comes last because TALVE_Initialize puts the module
    // back into the approved mode.
    Front() {
        TALVE_Finalize();
        TALVE_Initialize();
        SetModuleOperateMode_NonAPPROVED();
    }
    // Gives later tests in the same process a module in the approved mode with its self-tests
    // passed.
    ~Front() override { TALVE_Initialize(); }
};

// Turns a thrown Failure into its code, and a normal return into CRYPT_OK. Any other exception
// passes through and fails the test.
template <typename Work>
ReturnCode codeOf(const Work& work) {
    try {
        work();
    } catch (const zevra_crypt::Failure& failure) {
        return failure.code();
    }
    return CRYPT_OK;
}

// One fresh key in two forms: OpenSSL's own handle, which signs and encrypts as the reference, and
// the plain numbers from which the tests build the module's key.
struct OpenSslRsa {
    explicit OpenSslRsa(unsigned bits) : key(EVP_RSA_gen(bits)) {
        for (const char* name : {OSSL_PKEY_PARAM_RSA_N, OSSL_PKEY_PARAM_RSA_E,
                                 OSSL_PKEY_PARAM_RSA_D, OSSL_PKEY_PARAM_RSA_FACTOR1,
                                 OSSL_PKEY_PARAM_RSA_FACTOR2, OSSL_PKEY_PARAM_RSA_EXPONENT1,
                                 OSSL_PKEY_PARAM_RSA_EXPONENT2, OSSL_PKEY_PARAM_RSA_COEFFICIENT1}) {
            // Must start as null, which tells OpenSSL to allocate the number; the caller then owns
            // it and frees it below.
            BIGNUM* value = nullptr;
            EXPECT_EQ(EVP_PKEY_get_bn_param(key.get(), name, &value), 1) << name;
            // The bytes are big-endian without leading zeros, so a number that happens to be small
            // comes out shorter than its usual width.
            Bytes bytes(static_cast<size_t>(BN_num_bytes(value)));
            BN_bn2bin(value, bytes.data());
            BN_clear_free(value);
            numbers.push_back(std::move(bytes));
        }
    }

    // Goes by position, so the order of the names in the constructor and the order of the members
    // of RsaNumbers must stay the same.
    zevra_crypt::RsaNumbers view() const {
        return {numbers[0], numbers[1], numbers[2], numbers[3],
                numbers[4], numbers[5], numbers[6], numbers[7]};
    }

    // Signs a finished digest. Setting the hash does not hash again; it makes OpenSSL put the
    // hash's identifier in front of the digest, as PKCS #1 signatures require.
    Bytes sign(const EVP_MD* hash, ByteView digest) const {
        const Context context(EVP_PKEY_CTX_new(key.get(), nullptr));
        EXPECT_EQ(EVP_PKEY_sign_init(context.get()), 1);
        EXPECT_EQ(EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING), 1);
        EXPECT_EQ(EVP_PKEY_CTX_set_signature_md(context.get(), hash), 1);
        // The first call, without a buffer, yields the largest possible size. The second stores
        // the true one, hence the resize.
        size_t size = 0;
        EXPECT_EQ(EVP_PKEY_sign(context.get(), nullptr, &size, digest.data(), digest.size()), 1);
        Bytes signature(size);
        EXPECT_EQ(
            EVP_PKEY_sign(context.get(), signature.data(), &size, digest.data(), digest.size()), 1);
        signature.resize(size);
        return signature;
    }

    // The padding is random, so two calls give different blocks for the same message. Tests can
    // compare only what comes back from decryption.
    Bytes encrypt(ByteView message) const {
        const Context context(EVP_PKEY_CTX_new(key.get(), nullptr));
        EXPECT_EQ(EVP_PKEY_encrypt_init(context.get()), 1);
        EXPECT_EQ(EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING), 1);
        size_t size = 0;
        EXPECT_EQ(EVP_PKEY_encrypt(context.get(), nullptr, &size, message.data(), message.size()),
                  1);
        Bytes block(size);
        EXPECT_EQ(
            EVP_PKEY_encrypt(context.get(), block.data(), &size, message.data(), message.size()),
            1);
        return block;
    }

    Key key;
    // Index 0 is the modulus; the rest follow the constructor's list.
    std::vector<Bytes> numbers;
};

Bytes digestOf(const EVP_MD* hash, std::string_view text) {
    Bytes digest(static_cast<size_t>(EVP_MD_get_size(hash)));
    EVP_Digest(text.data(), text.size(), digest.data(), nullptr, hash, nullptr);
    return digest;
}

// 1,056 bits have an odd number of words, which the key's record must pad.
TEST_F(Front, RsaSignaturesAreThoseOfPkcs1) {
    const struct {
        unsigned bits;
        const EVP_MD* hash;
        AlgorithmID id;
    } cases[] = {{2048, EVP_sha256(), CRYPT_HASH_SHA256},
                 {1056, EVP_sha1(), CRYPT_HASH_SHA1},
                 {1024, EVP_sha256(), CRYPT_HASH_SHA256}};
    for (const auto& c : cases) {
        const OpenSslRsa peer(c.bits);
        const zevra_crypt::RsaKey key(peer.view());
        // 1,056 bits make 132 bytes, or 33 words of 32 bits.
        EXPECT_EQ(key.modulusBytes(), c.bits / 8);
        // The key is set up once and serves every signature after.
        for (const char* text : {"abc", "", "a longer message"}) {
            const Bytes digest = digestOf(c.hash, text);
            // PKCS #1 v1.5 signatures contain nothing random, so the two sides can be compared
            // byte for byte.
            EXPECT_EQ(zevra_crypt::signDigestV15(key, c.id, digest), peer.sign(c.hash, digest))
                << c.bits << " " << text;
        }
    }
}

TEST_F(Front, RsaDecryptsWhatPkcs1EncryptsAndRefusesTheRest) {
    const OpenSslRsa peer(2048);
    const zevra_crypt::RsaKey key(peer.view());
    const Bytes contentKey(16, 0x5a);
    Bytes block = peer.encrypt(contentKey);
    const platform::SecretBytes opened = zevra_crypt::decryptV15(key, block);
    EXPECT_EQ(Bytes(opened.begin(), opened.end()), contentKey);

    // One byte short of the modulus, 255 instead of 256, has an error code of its own.
    const Bytes shorter(block.begin(), block.end() - 1);
    EXPECT_EQ(codeOf([&] { zevra_crypt::decryptV15(key, shorter); }), CRYPT_ERR_CIPHERTEXT_LENGTH);
    // A single changed bit makes the block decrypt to unrelated bytes. The test asks only for a
    // refusal and does not fix the code.
    block[10] ^= 1;
    EXPECT_NE(codeOf([&] { zevra_crypt::decryptV15(key, block); }), CRYPT_OK);

    // The mode is checked when the key is used, so a key built while the approved mode was off is
    // refused as well.
    SetModuleOperateMode_APPROVED();
    EXPECT_EQ(codeOf([&] { zevra_crypt::decryptV15(key, peer.encrypt(contentKey)); }),
              CRYPT_ERR_OPERATE_MODE);
}

TEST_F(Front, ModuleThatFailedItsSelfTestsSignsNothing) {
    const OpenSslRsa peer(1024);
    const zevra_crypt::RsaKey key(peer.view());
    // The approved mode has to be on: outside it a failed self-test does not stop calls, and the
    // signature would go through. The key is built beforehand, so the refusal comes from signing.
    SetModuleOperateMode_APPROVED();
    ASSERT_EQ(SimulatePowerUpSelfTestFailure(), CRYPT_OK);
    EXPECT_EQ(codeOf([&] {
                  zevra_crypt::signDigestV15(key, CRYPT_HASH_SHA256, digestOf(EVP_sha256(), "abc"));
              }),
              CRYPT_ERR_SELFTEST);
    EXPECT_STRNE(zevra_crypt::Failure(CRYPT_ERR_SELFTEST).what(), "");
}

TEST_F(Front, RsaKeyRefusesNumbersThatItsRecordCannotHold) {
    const OpenSslRsa peer(1024);
    // Each case spoils one number of a good key, so the refusal can be traced to that number.
    zevra_crypt::RsaNumbers numbers = peer.view();
    // A CRT value longer than half the modulus.
    const Bytes longQInv(peer.numbers[0].begin(), peer.numbers[0].end() - 8);
    // The value has 120 bytes, where half of a 1,024-bit modulus is 64.
    numbers.qInv = longQInv;
    EXPECT_EQ(codeOf([&] { zevra_crypt::RsaKey{numbers}; }), CRYPT_ERR_INVALID_PARAMETER);
    // A modulus above 4,096 bits.
    const Bytes longModulus(4096 / 8 + 1, 0xff);
    // Brings back the good qInv, which would otherwise cause the refusal by itself.
    numbers = peer.view();
    // 513 bytes make 4,104 bits, and the leading 0xff means that no zeros could be stripped to
    // make it fit.
    numbers.n = longModulus;
    EXPECT_EQ(codeOf([&] { zevra_crypt::RsaKey{numbers}; }), CRYPT_ERR_INVALID_PARAMETER);
    // An empty modulus gets the same code as one that is too long.
    numbers.n = {};
    EXPECT_EQ(codeOf([&] { zevra_crypt::RsaKey{numbers}; }), CRYPT_ERR_INVALID_PARAMETER);
}

TEST_F(Front, DigestsAreTheReferenceOnes) {
    for (const std::string_view text : {"", "abc"}) {
        EXPECT_EQ(zevra_crypt::digest(CRYPT_HASH_SHA1, platform::asBytes(text)),
                  digestOf(EVP_sha1(), text));
        EXPECT_EQ(zevra_crypt::digest(CRYPT_HASH_SHA256, platform::asBytes(text)),
                  digestOf(EVP_sha256(), text));
    }
    // OpenSSL has no HAS-160, so a fixed digest takes its place.
    EXPECT_EQ(platform::toHex(zevra_crypt::digest(CRYPT_HASH_HAS160, platform::asBytes("abc"))),
              "975e810488cf2a3d49838478124afce4b1c78804");
    EXPECT_EQ(codeOf([] { zevra_crypt::digest(0x7F0, platform::asBytes("abc")); }),
              CRYPT_ERR_UNKNOWN_ALGORITHM);
}

TEST_F(Front, KcdsaVerifiesItsOwnSignaturesAndNoOthers) {
    const zevra_crypt::KcdsaKeyPair pair = zevra_crypt::kcdsaGenerate(1024);
    // The 1,024 bits are the size of p; q has 160 bits.
    EXPECT_EQ(pair.p.size(), 128u);
    EXPECT_EQ(pair.q.size(), 20u);
    const zevra_crypt::KcdsaDomain domain{pair.p, pair.q, pair.g};
    const ByteView message = platform::asBytes("abc");
    const zevra_crypt::KcdsaSignature signature =
        zevra_crypt::kcdsaSign(domain, pair.x, pair.y, CRYPT_HASH_SHA256, message);
    // In KCDSA r is as long as the hash's output, so SHA-256 gives 32 bytes.
    EXPECT_EQ(signature.r.size(), 32u);
    EXPECT_TRUE(zevra_crypt::kcdsaVerify(domain, pair.y, CRYPT_HASH_SHA256, message, signature));

    EXPECT_FALSE(zevra_crypt::kcdsaVerify(domain, pair.y, CRYPT_HASH_SHA256,
                                          platform::asBytes("abd"), signature));
    // Under SHA-1 the expected r would have 20 bytes, so this signature cannot match.
    EXPECT_FALSE(zevra_crypt::kcdsaVerify(domain, pair.y, CRYPT_HASH_SHA1, message, signature));
    zevra_crypt::KcdsaSignature shortened = signature;
    shortened.r.pop_back();
    EXPECT_FALSE(zevra_crypt::kcdsaVerify(domain, pair.y, CRYPT_HASH_SHA256, message, shortened));
    zevra_crypt::KcdsaSignature tooLong = signature;
    // One byte more than the 64 of the longest digest. A bad length has to end in false; a thrown
    // Failure would fail the test.
    tooLong.r.resize(65);
    EXPECT_FALSE(zevra_crypt::kcdsaVerify(domain, pair.y, CRYPT_HASH_SHA256, message, tooLong));
    // An empty public key, which also has to give false and not an exception.
    const Bytes zero;
    EXPECT_FALSE(zevra_crypt::kcdsaVerify(domain, zero, CRYPT_HASH_SHA256, message, signature));

    // Generation reports an unsupported size by throwing, unlike verification with its false.
    EXPECT_EQ(codeOf([] { zevra_crypt::kcdsaGenerate(1536); }), CRYPT_ERR_INVALID_PARAMETER);
}

}  // namespace
}  // namespace test
