/*
 * Compares RSA keys, signatures and encryption with openssl, byte for byte where the scheme is
 * deterministic and by letting the other side verify or decrypt where padding is random. The
 * fixture makes a new 1024-bit key for each test and decodes it into toolkit objects, while the
 * same key stays in key.der for the openssl calls. Its helpers get an engine by name, initialise
 * it, feed it and finish it, in that order.
 */
#include <memory>

#include "pkitoolkit/src/crypto/ecdsa_keys.h"
#include "pkitoolkit/src/crypto/rsa_cipher.h"
#include "pkitoolkit/src/crypto/rsa_key_pair_generator.h"
#include "pkitoolkit/src/crypto/rsa_signature.h"
#include "tests/pkitoolkit/crypto/peer.h"

namespace {

using test::encoded;
using test::opensslOn;

class Rsa : public testing::Test {
protected:
    Rsa() {
        privateKey_.decode(privateDer_);
        publicKey_.decode(publicDer_);
    }

    // Feeds the engine twice: an update replaces the input before it, so only data is signed.
    ByteArray sign(const char* name, const ByteArray& data, bool isDigest = false) {
        const std::unique_ptr<Signature> engine(Signature::getInstance(name));
        ByteArray signature;
        engine->initSign(&privateKey_, &publicKey_, isDigest);
        engine->update("replaced by the next update");
        engine->update(data);
        engine->sign(&signature);
        return signature;
    }

    static bool verify(const char* name, PublicKey& key, const ByteArray& data,
                       const ByteArray& signature) {
        const std::unique_ptr<Signature> engine(Signature::getInstance(name));
        engine->initVerify(&key, false);
        engine->update(data);
        return engine->verify(&signature);
    }

    static ByteArray crypt(const char* name, CIPHER_MODE direction, const Key& key,
                           ByteArray data) {
        const std::unique_ptr<Cipher> cipher(Cipher::getInstance(name));
        cipher->init(direction, key);
        cipher->doFinal(data, &data);
        return data;
    }

    const ByteArray privateDer_ = test::opensslRsaKey();
    // Computed from privateDer_, so it has to be declared after it; the constructor's body then
    // decodes both.
    const ByteArray publicDer_ = test::publicKeyOf(privateDer_);
    const ByteArray message_{"a message"};
    RSAPrivateKey privateKey_;
    RSAPublicKey publicKey_;
};

TEST_F(Rsa, KeysEncodeAsOpensslDoesFromEveryForm) {
    RSAPrivateKey rebuilt;
    rebuilt.fromRaw(privateKey_.getRSARawPriKeyCRT());
    EXPECT_EQ(encoded(rebuilt), privateDer_);

    const ByteArray pkcs1 = opensslOn(privateDer_, "rsa -traditional -outform DER");
    // A bare PKCS #1 key can be written but not read. The refused decode leaves the earlier key in
    // rebuilt, as the next encoding shows.
    EXPECT_FAILURE(ASN1DecodingException, 2001, "ASN1 Error", rebuilt.decode(pkcs1));
    rebuilt.setPKCS8Endode(false);
    EXPECT_EQ(encoded(rebuilt), pkcs1);

    ByteArray modulus;
    privateKey_.getModulus(&modulus);
    RSAPublicKey fromNumbers;
    // The extra zero byte in the exponent must not reach the encoding, which has to equal
    // openssl's; toString prints 010001.
    fromNumbers.setPublicKey(modulus, test::hexArray("00010001"));
    fromNumbers.fromRaw();
    EXPECT_EQ(encoded(fromNumbers), publicDer_);
    EXPECT_THAT(fromNumbers.toString(), testing::EndsWith("\r\npublicExponent=010001\r\n"));

    RSAPublicKey bare;
    // A bare RSAPublicKey carries no AlgorithmIdentifier, so the one that the key reports has no
    // parameters, unlike the NULL that openssl writes.
    bare.decode(opensslOn(privateDer_, "rsa -RSAPublicKey_out -outform DER"));
    EXPECT_FALSE(bare.getSubjectPublicKeyInfoPtr()->get_algorithm().parameters_is_present());
    EXPECT_STREQ(bare.toString(), fromNumbers.toString());
}

TEST_F(Rsa, RandomValueTravelsAsAnAttribute) {
    privateKey_.setRandom("twenty bytes, and no more");
    // The value is cut to 20 bytes, which makes 21 (0x15) with the BIT STRING's count of unused
    // bits. It travels in the [0] field at the end of the PKCS #8 structure, hence the match on
    // the ending.
    EXPECT_THAT(
        std::string(encoded(privateKey_).text()),
        testing::EndsWith(
            std::string(test::hexArray("a027 3025 060a2a831a8c9a440a010103 3117 031500").text()) +
            "twenty bytes, and no"));
    ByteArray random;
    RSAPrivateKey(&privateKey_).getRandom(&random);
    EXPECT_EQ(random.text(), "twenty bytes, and no");

    privateKey_.useAttribute(false);
    EXPECT_EQ(encoded(privateKey_), privateDer_);
}

TEST_F(Rsa, SignaturesAgreeWithOpenssl) {
    const ByteArray expected = opensslOn(message_, "sha256 -sign key.der");
    EXPECT_EQ(sign("RSA/SHA256/PKCS15", message_), expected);
    // Passing the digest gives the same signature as passing the message. The padding name is
    // case-sensitive: "pss" in small letters yields PKCS #1 v1.5.
    EXPECT_EQ(sign("RSA/SHA256/pss", opensslOn(message_, "sha256 -binary"), true), expected);
    EXPECT_TRUE(verify("RSA/SHA256/PKCS15", publicKey_, message_, expected));

    // PSS salts each signature, so the bytes cannot be compared; each side verifies the other's,
    // with a salt as long as a SHA-1 digest.
    const std::string pss = "-sha1 -sigopt rsa_padding_mode:pss -sigopt rsa_pss_saltlen:20";
    EXPECT_TRUE(test::opensslVerifies(message_, sign("RSA/SHA1/PSS", message_), pss));
    EXPECT_TRUE(verify("RSA/SHA1/PSS", publicKey_, message_,
                       opensslOn(message_, "dgst " + pss + " -sign key.der")));
}

TEST_F(Rsa, NothingButTheRightSignatureVerifies) {
    const char* name = "RSA/SHA256/PKCS15";
    const ByteArray signature = sign(name, message_);
    ECDSAPublicKey otherKind;
    RSAPublicKey unset;
    EXPECT_FALSE(verify(name, publicKey_, "another message", signature));
    EXPECT_FALSE(verify("RSA/SHA256/PSS", publicKey_, message_, signature));
    EXPECT_FALSE(verify(name, publicKey_, message_, {}));
    EXPECT_FALSE(verify(name, otherKind, message_, signature));
    EXPECT_FALSE(verify(name, unset, message_, signature));
}

TEST_F(Rsa, EngineRefusesWhatItCannotSign) {
    EXPECT_FAILURE(InitializationException, 2007, "Unknown algorithm",
                   sign("RSA/HAS160/PSS", message_));
    EXPECT_FAILURE(InitializationException, 2007, "서명할 원본", sign("RSA/SHA1/PKCS15", {}));
    RSASignature engine;
    ECDSAPrivateKey otherKind;
    ByteArray signature;
    // initSign takes the wrong kind of key without complaint, and the error comes from sign.
    // Without initVerify, verify throws too instead of returning false.
    engine.initSign(&otherKind, &publicKey_, false);
    engine.update(message_);
    EXPECT_FAILURE(InitializationException, 2007, "개인키가", engine.sign(&signature));
    EXPECT_FAILURE(InitializationException, 2007, "MessageDigest가",
                   (void)engine.verify(&message_));
}

TEST_F(Rsa, EncryptionAgreesWithOpenssl) {
    for (const auto& [name, padding] :
         {std::pair{"RSA/PKCS1_5/x", "pkcs1"}, {"RSA/OAEP/x", "oaep"}}) {
        const auto peer =
            std::string("pkeyutl -inkey key.der -pkeyopt rsa_padding_mode:") + padding;
        EXPECT_EQ(opensslOn(crypt(name, ENCRYPT_MODE, publicKey_, message_), peer + " -decrypt"),
                  message_);
        EXPECT_EQ(crypt(name, DECRYPT_MODE, privateKey_, opensslOn(message_, peer + " -encrypt")),
                  message_);
        // A signature is as long as a ciphertext, but the private operation on it does not yield
        // valid encryption padding, which is reported as a wrong private key.
        EXPECT_FAILURE(InitializationException, 2007, "올바른 개인키가",
                       crypt(name, DECRYPT_MODE, privateKey_, sign("RSA/SHA1/", message_)));
    }
    EXPECT_FAILURE(InvalidParameterException, 1009, "운영모드(ECB)",
                   crypt("RSA/ECB/x", ENCRYPT_MODE, publicKey_, message_));
    EXPECT_FAILURE(InvalidParameterException, 1009, "(SecretKey)",
                   crypt("RSA/OAEP/x", ENCRYPT_MODE, SecretKey(), message_));
}

TEST_F(Rsa, KeyWithoutCrtValuesStillSignsAndDecrypts) {
    _kstKeyRSAPrvCRT record = *privateKey_.getRSARawPriKeyCRT();
    // Without the three CRT values the private operation has to get by with the rest of the
    // record.
    record.dP = record.dQ = record.qInv = {};
    privateKey_.fromRaw(&record);
    EXPECT_TRUE(RSAKeyPairGenerator::validateKeyPair(&privateKey_, &publicKey_));
}

TEST_F(Rsa, GeneratedPairPassesOpensslsCheckAndSurvivesAFailedGeneration) {
    RSAKeyPairGenerator generator;
    generator.generateKeyPair();
    // The first pair, made without initialize, has 1024 bits. The size of 100 is refused only when
    // generating, and the first pair stays.
    generator.initialize(100);
    EXPECT_FAILURE(InitializationException, 2007, "", generator.generateKeyPair());

    ByteArray der;
    generator.getPrivateKeyInfo(&der);
    EXPECT_THAT(opensslOn(der, "pkey -inform DER -check -text_pub -noout").c_str(),
                testing::AllOf(testing::HasSubstr("is valid"), testing::HasSubstr("1024 bit")));
    EXPECT_EQ(encoded(*generator.getPublicKey()), test::publicKeyOf(der));
    EXPECT_TRUE(generator.validateKeyPair(generator.getPrivateKey(), generator.getPublicKey()));
    EXPECT_FALSE(generator.validateKeyPair(generator.getPrivateKey(), &publicKey_));
}

}  // namespace
