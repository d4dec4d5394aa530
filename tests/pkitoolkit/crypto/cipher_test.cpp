#include "pkitoolkit/src/crypto/cipher.h"

#include <bit>
#include <memory>

#include "pkitoolkit/src/crypto/block_ciphers.h"
#include "pkitoolkit/src/crypto/key_generator.h"
#include "pkitoolkit/src/crypto/key_pair_generator.h"
#include "pkitoolkit/src/crypto/signature.h"
#include "pkitoolkit/src/toolkit_main.h"
#include "tests/pkitoolkit/crypto/peer.h"

namespace {

constexpr std::string_view kKeyBytes = "an arbitrary key of 32 bytes....";
constexpr std::string_view kIvBytes = "an arbitrary IV.";

std::unique_ptr<Cipher> cipherFor(const std::string& name, CIPHER_MODE direction, size_t keySize,
                                  std::string_view iv = {}) {
    std::unique_ptr<Cipher> cipher(Cipher::getInstance((name + "/Padding").c_str()));
    cipher->init(direction, SecretKey(ByteArray(kKeyBytes.substr(0, keySize))), ByteArray(iv));
    return cipher;
}

ByteArray run(const std::unique_ptr<Cipher>& cipher, ByteArray data) {
    cipher->doFinal(data, &data);
    return data;
}

ByteArray opensslEncrypts(const ByteArray& data, const std::string& cipher, size_t keySize,
                          std::string_view iv) {
    const auto hex = [](std::string_view text) { return platform::toHex(platform::asBytes(text)); };
    return test::opensslOn(data, "enc -nopad -" + cipher + " -K " +
                                     hex(kKeyBytes.substr(0, keySize)) + " -iv " + hex(iv));
}

/// A cipher of ours, its name in openssl enc, and the byte that pads 29 bytes to whole blocks.
struct CipherCase {
    const char* name;
    const char* peer;
    size_t keySize;
    size_t blockSize;
    char padding = 3;
};

TEST(Cipher, AgreesWithOpensslAndPadsInEveryMode) {
    const CipherCase cases[] = {
        {"SEED/CBC", "seed-cbc", 16, 16},     {"SEED/OFB", "seed-ofb", 16, 16},
        {"ARIA/CBC", "aria-192-cbc", 24, 16}, {"ARIA/CFB", "aria-128-cfb", 16, 16},
        {"AES/ECB", "aes-128-ecb", 16, 16},   {"AES/CTR", "aes-256-ctr", 32, 16},
        {"3DES/CBC", "des-ede3-cbc", 24, 8},  {"3DES/CBC", "des-ede-cbc", 16, 8},
        {"BLOWFISH/CBC", "bf-cbc", 16, 8, 0}, {"40BITRC2/OFB", "rc2-40-cbc", 5, 8},
        {"128BITRC2/CBC", "rc2-cbc", 16, 8},
    };
    const ByteArray message("twenty-nine bytes of message.");
    for (const auto& [name, peer, keySize, blockSize, padding] : cases) {
        SCOPED_TRACE(peer);
        const auto iv = kIvBytes.substr(0, blockSize);
        const ByteArray expected =
            opensslEncrypts(message + ByteArray(std::string(3, padding)), peer, keySize, iv);
        EXPECT_EQ(run(cipherFor(name, ENCRYPT_MODE, keySize, iv), message), expected);
        const auto decryptor = cipherFor(name, DECRYPT_MODE, keySize, iv);
        EXPECT_EQ(run(decryptor, expected), message);
        EXPECT_EQ(run(decryptor, expected), message) << "the first run changed the IV";
    }
}

TEST(Cipher, WithoutAnIvSeedTakesTheDefaultAndAesKeepsTheOneItDrew) {
    const ByteArray message("fifteen bytes..");
    EXPECT_EQ(run(cipherFor("SEED/CBC", ENCRYPT_MODE, 16), message),
              opensslEncrypts(message + "\x01", "seed-cbc", 16, "5820139476128053"));

    const auto aes = cipherFor("AES/CBC", ENCRYPT_MODE, 16);
    const ByteArray ciphertext = run(aes, message);
    aes->init(DECRYPT_MODE, SecretKey(ByteArray(kKeyBytes.substr(0, 16))));
    EXPECT_EQ(run(aes, ciphertext), message);
    EXPECT_FAILURE(EncryptionException, 2003, "Aes 암복호화 실패(128)",
                   run(cipherFor("AES/CBC", DECRYPT_MODE, 16), ciphertext));
}

TEST(Cipher, ACbcMessageRunsInPartsAsItDoesWhole) {
    const CipherCase cases[] = {
        {"SEED/CBC", "seed-cbc", 16, 16},
        {"3DES/CBC", "des-ede3-cbc", 24, 8},
        {"AES/CBC", "aes-256-cbc", 32, 16},
    };
    for (const auto& [name, peer, keySize, blockSize, _] : cases) {
        SCOPED_TRACE(peer);
        const auto iv = kIvBytes.substr(0, blockSize);
        // Five whole blocks in two parts, and three bytes to close.
        const ByteArray message(std::string(5 * blockSize + 3, 'm'));
        const ByteArray whole = opensslEncrypts(
            message + ByteArray(std::string(blockSize - 3, static_cast<char>(blockSize - 3))), peer,
            keySize, iv);
        for (const CIPHER_MODE direction : {ENCRYPT_MODE, DECRYPT_MODE}) {
            const ByteArray& input = direction == ENCRYPT_MODE ? message : whole;
            const ByteArray& expected = direction == ENCRYPT_MODE ? whole : message;
            const auto cipher = cipherFor(name, direction, keySize, iv);
            auto& blocks = dynamic_cast<pkitoolkit::BlockCipher&>(*cipher);
            const platform::ByteView bytes = input.view();
            ByteArray first;
            ByteArray second;
            ByteArray last;
            blocks.update(bytes.first(2 * blockSize), &first);
            blocks.update(bytes.subspan(2 * blockSize, 3 * blockSize), &second);
            const platform::ByteView rest = bytes.subspan(5 * blockSize);
            cipher->doFinal(rest.data(), static_cast<int>(rest.size()), &last);
            EXPECT_EQ(first + second + last, expected);
        }
        const auto cipher = cipherFor(name, ENCRYPT_MODE, keySize, iv);
        ByteArray out;
        EXPECT_FAILURE(InitializationException, 1009, "블록 단위",
                       dynamic_cast<pkitoolkit::BlockCipher&>(*cipher).update(
                           message.view().first(blockSize + 1), &out));
    }
}

TEST(Cipher, RefusesWhatIsNotSetUp) {
    EXPECT_FAILURE(InvalidKeyLengthException, 1009, "Aes 의 키길이",
                   run(cipherFor("AES/CBC", ENCRYPT_MODE, 20), "data"));
    EXPECT_FAILURE(InitializationException, 2007, "데이타가 없습니다",
                   run(cipherFor("SEED/CBC", ENCRYPT_MODE, 16), ""));
    EXPECT_FAILURE(InitializationException, 2005, "초기화되지",
                   run(cipherFor("3DES/CBC", CIPHER_MODE{48}, 24), "data"));
    EXPECT_FAILURE(EncryptionException, 2003, "RC2 암복호화 실패",
                   run(cipherFor("40BITRC2/CBC", ENCRYPT_MODE, 5, "short"), "data"));

    const auto cipher = cipherFor("SEED/CBC", ENCRYPT_MODE, 16);
    cipher->init(ENCRYPT_MODE, SecretKey());
    EXPECT_FAILURE(InitializationException, 2007, "키가 설정되지", run(cipher, "data"));
}

TEST(Factories, ReportBadNames) {
    delete Cipher::getInstance("/SEED//CBC/Padding/");
    EXPECT_FAILURE(PKIException, 1009, "(SEED/CBC)", delete Cipher::getInstance("SEED/CBC"));
    EXPECT_FAILURE(PKIException, 2005, "(DES)", delete Cipher::getInstance("DES/CBC/x"));
    EXPECT_FAILURE(PKIException, 1009, "운영모드(cbc)", delete Cipher::getInstance("SEED/cbc/x"));
    EXPECT_FAILURE(PKIException, 1009, "(RSA/SHA1)", delete Signature::getInstance("RSA/SHA1"));
    EXPECT_FAILURE(PKIException, 2007, "(SHA224)",
                   delete Signature::getInstanceByOID("1.2.840.10045.4.3.1"));
    EXPECT_FAILURE(NoSuchAlgorithmException, 2005, "(1.2.3)",
                   delete Signature::getInstanceByOID("1.2.3"));
    EXPECT_FAILURE(NoSuchAlgorithmException, 2005, "(1.2.840.10045.4.3.2)",
                   delete MessageDigest::getInstanceByOID("1.2.840.10045.4.3.2"));
    EXPECT_FAILURE(NoSuchAlgorithmException, 2005, "('AES')",
                   delete KeyGenerator::getInstance("AES"));
    EXPECT_FAILURE(NoSuchAlgorithmException, 2005, "(RSA)",
                   delete KeyPairGenerator::getInstance("RSA"));
}

TEST(Factories, WorkOnlyWhileTheToolkitIsStarted) {
    void (*const uses[])() = {
        [] { delete MessageDigest::getInstance("SHA1"); },
        [] { delete Cipher::getInstance("SEED/CBC/PKCS5Padding"); },
        [] { delete KeyGenerator::getInstance("SEEDKeyGenerator"); },
        [] { delete KeyPairGenerator::getInstance("RSAKeyPairGenerator"); },
        [] { delete Signature::getInstance("ECDSA/SHA256/"); },
    };
    for (const auto use : uses) {
        PKIToolKitMain::Finalize();
        EXPECT_FAILURE(PKIException, 2007, "습니다.", use());
        PKIToolKitMain::Initialize(false, 0, "", 0, 0);
        EXPECT_NO_THROW(use());
    }
}

TEST(KeyGenerator, ShapesDesKeys) {
    SecretKey key;
    ByteArray bytes;
    ByteArray iv;
    DESKeyGenerator().generateKey(key, iv);
    key.getEncoded(&bytes);
    ASSERT_EQ(bytes.length(), 8U);
    EXPECT_EQ(iv.length(), 8U);
    for (const unsigned char byte : bytes) {
        EXPECT_EQ(std::popcount(byte) % 2, 1);
    }

    TripleDESKeyGenerator twoKeys;
    twoKeys.init(16, 8);
    twoKeys.generateKey(key);
    key.getEncoded(&bytes);
    EXPECT_EQ(bytes.text().substr(16), bytes.text().substr(0, 8));
    EXPECT_NE(bytes.text().substr(8, 8), bytes.text().substr(0, 8));
}

}  // namespace
