/*
 * Runs CryptokiUtil against a software token and lets the openssl command judge the signatures and
 * supply a cipher text, so a mistake that signing and verifying share would still show. Keys are
 * made on the token and used through handles, and each test logs in anew through the fixture.
 * Failures arrive as exceptions whose code and text are both compared, so a call that simply
 * returns has succeeded. Rules given to the token make its driver fail, garble or misreport, and
 * keys and cipher texts that a case needs are made before its rule is set.
 */
#include <gmock/gmock.h>

#include <array>
#include <functional>
#include <string>

#include "pkitoolkit/src/crypto/rsa_keys.h"
#include "pkitoolkit/src/pkcs/pkcs11/cryptoki_util.h"
#include "platform/bytes.h"
#include "tests/pkitoolkit/expect_failure.h"
#include "tests/pkitoolkit/tokens/soft_login.h"
#include "tests/support/command.h"
#include "tests/support/files.h"
#include "tests/support/soft_token.h"
#include "tests/support/temp_home.h"

namespace {

using testing::HasSubstr;

// Hash algorithms are passed to the toolkit as dotted object identifiers in text form; one it does
// not know is refused, as DigestInfoByHash shows with 1.2.3.4.
const ByteArray kSha256("2.16.840.1.101.3.4.2.1");
const ByteArray kSha1("1.3.14.3.2.26");

// What openssl says of a SHA-256 `signature` over `data`, all three left in files.
std::string opensslVerify(const ByteArray& publicKeyInfo, const ByteArray& data,
                          const ByteArray& signature) {
    test::writeFile("public.der", publicKeyInfo.view());
    // RsaSignaturesThatOpensslAccepts digests data.bin again after calling this function, so the
    // file's name and content matter beyond this check.
    test::writeFile("data.bin", data.view());
    test::writeFile("signature.bin", signature.view());
    return test::shell(
        "openssl dgst -sha256 -verify public.der -keyform DER -signature signature.bin data.bin");
}

// A triple-DES key of the session that encrypts and decrypts, made with the toolkit's own template
// setters; a label when one is given.
class Des3Template {
public:
    explicit Des3Template(char* label = nullptr) {
        CryptokiUtil::setAttributeTemplateObjectClassItem(&items_[0], &secret_);
        CryptokiUtil::setAttributeTemplateKeyTypeItem(&items_[1], &des3_);
        CryptokiUtil::setAttributeTemplateBoolItem(&items_[2], CKA_TOKEN, &no_);
        CryptokiUtil::setAttributeTemplateBoolItem(&items_[3], CKA_ENCRYPT, &yes_);
        CryptokiUtil::setAttributeTemplateBoolItem(&items_[4], CKA_DECRYPT, &yes_);
        if (label != nullptr) {
            // The label takes slot 5 and raises the count to 6. Without a label the sixth slot
            // stays empty, and size() keeps it out of the template.
            CryptokiUtil::setAttributeTemplateCharArrayItem(&items_[size_++], CKA_LABEL, label);
        }
    }
    // The items point into the object.
    Des3Template(const Des3Template&) = delete;
    Des3Template& operator=(const Des3Template&) = delete;

    CK_ATTRIBUTE* data() { return items_.data(); }
    size_t size() const { return size_; }

private:
    CK_OBJECT_CLASS secret_ = CKO_SECRET_KEY;
    CK_KEY_TYPE des3_ = CKK_DES3;
    CK_BBOOL no_ = CK_FALSE;
    CK_BBOOL yes_ = CK_TRUE;
    std::array<CK_ATTRIBUTE, 6> items_{};
    size_t size_ = 5;
};

// Gives each test a token of its own and a logged-in session on it.
class SoftCrypto : public testing::Test {
protected:
    void SetUp() override { test::logInToSoftToken(util); }

    struct RsaPair {
        CryptokiUtil::Handle publicKey = 0;
        CryptokiUtil::Handle privateKey = 0;
        ByteArray publicKeyInfo;
    };

    // A 2048-bit pair made on the token.
    RsaPair makeRsaPair(CryptokiUtil::KEY_TYPE type) {
        // Generation returns the public handle and the id of the pair but no private handle, so
        // the private key is looked up by the id that both halves share.
        RsaPair pair;
        ByteArray id;
        util.genRsaKeyPair(type, 2048, &id, &pair.publicKey, &pair.publicKeyInfo);
        pair.privateKey = util.getObjectHandleByID(CryptokiUtil::OC_RSA_PRIVATE_KEY, id);
        return pair;
    }

    // The token is declared before util so that it is built first and destroyed last; util then
    // never outlives the token it talks to.
    test::SoftToken token;
    CryptokiUtil util;
};

TEST_F(SoftCrypto, RsaSignaturesThatOpensslAccepts) {
    const auto [publicKey, privateKey, publicKeyInfo] = makeRsaPair(CryptokiUtil::KT_SIGN_AND_KM);
    const ByteArray data("data to be signed");
    ByteArray signature;
    util.sign(privateKey, kSha256, data, &signature);
    EXPECT_THAT(opensslVerify(publicKeyInfo, data, signature), HasSubstr("Verified OK"));
    // verify returns nothing and throws on a mismatch, so the bare call is the check.
    util.verify(publicKey, kSha256, data, signature);

    // A finished digest signs alike.
    const ByteArray digest(
        test::hex(test::shell("openssl dgst -sha256 -r data.bin").substr(0, 64)));
    ByteArray again;
    // The flag true says that the input is already a digest. The result can be compared byte for
    // byte because this RSA signature scheme has no random part.
    util.sign(privateKey, kSha256, true, digest, &again);
    EXPECT_EQ(again, signature);

    ByteArray forged(signature);
    // Flipping the lowest bit of one byte keeps the length right, so the refusal has to come from
    // the signature check and not from a length check.
    forged.set(10, forged.at(10) ^ 1U);
    EXPECT_FAILURE(DeviceErrorException, 7720, "RSA 공개키로 검증하는 데에 실패하였습니다.",
                   util.verify(publicKey, kSha256, data, forged));
    EXPECT_FAILURE(DeviceErrorException, 7720, "RSA 공개키로 검증하는 데에 실패하였습니다.",
                   util.verify(publicKey, kSha256, ByteArray("other data"), signature));
    // A handle of the wrong half is refused with the same text in both directions; only the code
    // tells signing (7719) from verifying (7720).
    EXPECT_FAILURE(DeviceErrorException, 7719, "주어진 키로는 서명할 수 없습니다.",
                   util.sign(publicKey, kSha256, data, &signature));
    EXPECT_FAILURE(DeviceErrorException, 7720, "주어진 키로는 서명할 수 없습니다.",
                   util.verify(privateKey, kSha256, data, signature));

    // No KCDSA signature can be made here, and none is pretended.
    token.setRules("keytype 0x80000010");
    // The preset value shows whether a failed call writes to its output.
    ByteArray kcdsa("untouched");
    EXPECT_FAILURE(DeviceErrorException, 7719, "주어진 키로는 서명할 수 없습니다.",
                   util.sign(privateKey, kSha256, data, &kcdsa));
    EXPECT_EQ(kcdsa, ByteArray("untouched"));
    token.setRules("");
    const char* unsupported = "해당 키 알고리즘은 지원하지 않습니다.";
    EXPECT_FAILURE(DeviceErrorException, 7719, "주어진 키로는 서명할 수 없습니다.",
                   util.kcdsaSign(privateKey, data, &kcdsa));
    EXPECT_FAILURE(DeviceErrorException, 7720, "주어진 키로는 서명할 수 없습니다.",
                   util.kcdsaVerify(publicKey, data, signature));
    // The null outputs do no harm, since the call is refused before it would fill them.
    EXPECT_FAILURE(DeviceErrorException, 7742, unsupported,
                   util.genKcdsaKeyPair("kcdsa", 2048, nullptr, nullptr));
    EXPECT_FAILURE(DeviceErrorException, 7742, unsupported,
                   util.putKcdsaPriKey("kcdsa", data, nullptr));
    EXPECT_FAILURE(DeviceErrorException, 7742, unsupported,
                   util.putKcdsaPubKey("kcdsa", data, nullptr));
    EXPECT_FAILURE(DeviceErrorException, 7742, unsupported, util.getKcdsaPubKey(publicKey, &kcdsa));
}

TEST_F(SoftCrypto, DigestInfoByHash) {
    ByteArray info;
    // The flag false has "abc" hashed first. The result is a 15-byte DER head for SHA-1 and the
    // 20-byte digest, 35 bytes in all; its second byte, 0x21, counts the 33 bytes that follow it.
    CryptokiUtil::makeDigestInfoForSign(kSha1, false, ByteArray("abc"), &info);
    EXPECT_EQ(platform::toHex(info),
              "3021300906052b0e03021a05000414a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_FAILURE(
        DeviceErrorException, 7719, "알수 없는 hash 알고리즘입니다.",
        CryptokiUtil::makeDigestInfoForSign(ByteArray("1.2.3.4"), false, ByteArray("abc"), &info));
}

TEST_F(SoftCrypto, RsaEncryptionBothWaysWithOpenssl) {
    const auto [publicKey, privateKey, publicKeyInfo] = makeRsaPair(CryptokiUtil::KT_KM);
    test::writeFile("public.der", publicKeyInfo.view());

    ByteArray cipher;
    // A 2048-bit modulus has 256 bytes, and PKCS #1 v1.5 padding takes at least 11 of them, which
    // leaves 245 for the text. So 246 is the first length refused, and 245 must still pass below.
    EXPECT_FAILURE(DeviceErrorException, 7721,
                   "현재 2048 Bits로 된 키에서는 원문의 길이가 245Bytes를 넘으면 안됩니다.",
                   util.rsaPubEncrypt(publicKey, ByteArray(std::string(246, 'x')), &cipher));
    // The refusal left no operation active.
    const ByteArray longest(std::string(245, 'y'));
    util.rsaPubEncrypt(publicKey, longest, &cipher);
    ByteArray plain;
    util.decryptWithAsymmetricKey(privateKey, cipher, &plain);
    EXPECT_EQ(plain, longest);

    test::writeFile("secret.txt", "a content key");
    test::shell(
        "openssl pkeyutl -encrypt -pubin -keyform DER -inkey public.der -in secret.txt "
        "-out secret.bin");
    // A cipher text must be as long as the modulus, 256 bytes; 255 is one short.
    EXPECT_FAILURE(DeviceErrorException, 7722, "잘못된 암호문의 길이입니다.",
                   util.rsaPriDecrypt(privateKey, ByteArray(std::string(255, 'z')), &plain));
    // openssl pkeyutl pads with PKCS #1 v1.5 unless told otherwise, so this decryption also shows
    // that both sides use the same padding.
    util.rsaPriDecrypt(privateKey, test::fileArray("secret.bin"), &plain);
    EXPECT_EQ(plain, ByteArray("a content key"));
    // The general decryption call chooses its algorithm by the key behind the handle, and a public
    // key offers none.
    EXPECT_FAILURE(DeviceErrorException, 7742, "지원하지 않는 복호화 알고리즘입니다.",
                   util.decryptWithAsymmetricKey(publicKey, cipher, &plain));
}

TEST_F(SoftCrypto, EcdsaSignaturesThatOpensslAccepts) {
    // The pair is made with the token's tool and not through util, so both handles have to be
    // found by label.
    token.tool("--keypairgen --key-type EC:secp384r1 --label ec --id 01");
    const CryptokiUtil::Handle privateKey =
        util.getObjectHandleByLabel(CryptokiUtil::OC_ECDSA_PRIVATE_KEY, "ec");
    const CryptokiUtil::Handle publicKey =
        util.getObjectHandleByLabel(CryptokiUtil::OC_ECDSA_PUBLIC_KEY, "ec");
    const ByteArray data("data to be signed");
    ByteArray signature;
    util.sign(privateKey, kSha256, data, &signature);
    ByteArray publicKeyInfo;
    util.getEcdsaPubKey(publicKey, &publicKeyInfo);
    // openssl dgst expects an ECDSA signature as a DER sequence of two numbers, while a PKCS #11
    // token returns the two numbers joined at fixed width. Passing here therefore also fixes the
    // encoding that sign hands out and verify takes.
    EXPECT_THAT(opensslVerify(publicKeyInfo, data, signature), HasSubstr("Verified OK"));
    util.verify(publicKey, kSha256, data, signature);
    EXPECT_FAILURE(DeviceErrorException, 7720, "ECDSA 키로 검증하는 데에 실패하였습니다.",
                   util.verify(publicKey, kSha256, ByteArray("other data"), signature));
}

TEST_F(SoftCrypto, EcdsaPairsMadeOnTheToken) {
    // The two curves differ in the DER length field. A secp384r1 signature has at most 2 * (2 +
    // 49) = 102 bytes of content, which fits the one-byte length form that ends at 127; a
    // secp521r1 one usually has about 2 * (2 + 66) = 136 and needs the longer form.
    for (const auto curve :
         {CryptokiUtil::ENUM_ECDSA_CURVE::secp384r1, CryptokiUtil::ENUM_ECDSA_CURVE::secp521r1}) {
        // The curve's number makes the label differ per round, since a label already used for an
        // ECDSA private key is refused.
        const std::string label = "ec" + std::to_string(static_cast<int>(curve));
        ByteArray publicKeyInfo;
        CryptokiUtil::Handle publicKey = 0;
        util.genEcdsaKeyPair(label.c_str(), curve, 0, &publicKey, &publicKeyInfo);
        const ByteArray data("data to be signed");
        ByteArray signature;
        // genEcdsaKeyPair hands out only the public handle; the private key just made is asked
        // from util. The check with publicKeyInfo proves that the two belong together.
        util.sign(util.getCurrentPriKeyHandle(), kSha256, data, &signature);
        EXPECT_THAT(opensslVerify(publicKeyInfo, data, signature), HasSubstr("Verified OK"));
        util.verify(publicKey, kSha256, data, signature);
        EXPECT_FAILURE(DeviceErrorException, 7713, "입력된 이름의 ECDSA 개인키가 이미 존재합니다.",
                       util.genEcdsaKeyPair(label.c_str(), curve, 0, nullptr, nullptr));
    }
}

TEST_F(SoftCrypto, SecretKeysInOneAndInManyParts) {
    char label[] = "secret";
    Des3Template attributes(label);
    const CryptokiUtil::Handle key =
        util.genSymmetricKey(label, CKK_DES3, attributes.data(), attributes.size());
    EXPECT_FAILURE(DeviceErrorException, 7701, "같은 Label의 대칭키가 이미 존재합니다.",
                   util.genSymmetricKey(label, CKK_DES3, attributes.data(), attributes.size()));
    // Starting from 0 shows that the lookup really fills in the key type.
    CK_KEY_TYPE found = 0;
    EXPECT_EQ(util.getSymmetricKeyByLabel(label, &found), key);
    EXPECT_EQ(found, static_cast<CK_KEY_TYPE>(CKK_DES3));
    EXPECT_FAILURE(DeviceErrorException, 7702, "해당 Label의 대칭키가 존재하지 않습니다.",
                   util.getSymmetricKeyByLabel("none", &found));

    // The sizes lie below one part, exactly at one part of 10,240,000 bytes and one byte past it,
    // so both the single call and the split at its edge are covered.
    for (const size_t size : {size_t{20}, size_t{10240000}, size_t{10240001}}) {
        SCOPED_TRACE(size);
        std::string text(size, 'p');
        // One differing byte in the middle keeps the text from being uniform.
        text[size / 2] = 'q';
        const ByteArray plain(text);
        ByteArray cipher;
        util.symmetricEncrypt(key, CKK_DES3, plain, &cipher);
        // Padding adds 1 to 8 bytes, a whole block when the text already ends on one. So 20 bytes
        // become 24, while 10,240,000 and 10,240,001 both become 10,240,008.
        EXPECT_EQ(cipher.length(), (size / 8 + 1) * 8);
        ByteArray back;
        util.symmetricDecrypt(key, CKK_DES3, cipher, &back);
        EXPECT_TRUE(back == plain);
    }
    EXPECT_EQ(CryptokiUtil::getSymmetricKeyEncType(CKK_AES), CryptokiUtil::kAny);
}

// Past one part of 10,240,000 bytes an operation ends with its final call.
TEST_F(SoftCrypto, AFailingFinalCallIsReported) {
    const ByteArray plain(std::string(10240001, 'p'));
    struct Row {
        const char* rule;
        bool encrypting;
        int code;
        const char* text;
    };
    // The rule's 0x30 is the driver's return value and comes back in the message as decimal 48.
    const Row rows[] = {
        {"fail C_EncryptFinal 0 0x30", true, 7721,
         "대칭키로 암호화하는 데에 실패하였습니다. CKR_DEVICE_ERROR(48)"},
        {"fail C_DecryptFinal 0 0x30", false, 7722,
         "대칭키로 복호화하는 데에 실패하였습니다. CKR_DEVICE_ERROR(48)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rule);
        Des3Template attributes;
        const CryptokiUtil::Handle key =
            util.genSymmetricKey("final", CKK_DES3, attributes.data(), attributes.size());
        ByteArray cipher;
        // This runs before the rule is set, so the encrypting row does not fail here and the
        // decrypting row has a valid cipher text.
        util.symmetricEncrypt(key, CKK_DES3, plain, &cipher);
        token.setRules(row.rule);
        ByteArray out;
        EXPECT_FAILURE(DeviceErrorException, row.code, row.text,
                       row.encrypting ? util.symmetricEncrypt(key, CKK_DES3, plain, &out)
                                      : util.symmetricDecrypt(key, CKK_DES3, cipher, &out));
        // The failure ended the operation, so the session serves the next one.
        util.symmetricDecrypt(key, CKK_DES3, cipher, &out);
        EXPECT_TRUE(out == plain);
        // Both rows ask for a key named "final", and genSymmetricKey refuses a label that is
        // taken, so the key is removed before the next round.
        util.destroyObject(key);
    }
}

// A driver that reports more output than fits its buffer is not believed: no byte behind the
// buffer is handed out as a value, a signature or a cipher text.
TEST_F(SoftCrypto, ADriverThatOverstatesItsOutputFails) {
    const auto [publicKey, privateKey, publicKeyInfo] = makeRsaPair(CryptokiUtil::KT_SIGN_AND_KM);
    token.tool("--keypairgen --key-type EC:secp384r1 --label ec --id 01");
    const CryptokiUtil::Handle ecKey =
        util.getObjectHandleByLabel(CryptokiUtil::OC_ECDSA_PRIVATE_KEY, "ec");
    ByteArray cipher;
    // The cipher text for the decryption row has to exist before any rule distorts the driver's
    // answers.
    util.rsaPubEncrypt(publicKey, ByteArray("a content key"), &cipher);
    const ByteArray data("data to be signed");
    ByteArray out;
    RSAPublicKey key;
    struct Row {
        const char* rule;
        int code;
        const char* text;
        std::function<void()> call;
    };
    // Each call is wrapped in a function so that it runs only after its rule is set. The rows
    // cover an attribute read, both kinds of signature, encryption and decryption, each with its
    // own message.
    const Row rows[] = {
        {"overstate C_GetAttributeValue 16", 7723,
         "보안토큰의 RSA 공개키에 대한 속성을 얻는 데에 실패하였습니다. CKR_GENERAL_ERROR(5)",
         [&] { util.getRsaPublicKey(publicKey, &key); }},
        {"overstate C_Sign 4000", 7719, "RSA 서명에 실패하였습니다. CKR_GENERAL_ERROR(5)",
         [&] { util.sign(privateKey, kSha256, data, &out); }},
        {"overstate C_Sign 300", 7719,
         "ECDSA 키로 서명을 하는 데에 실패하였습니다..CKR_GENERAL_ERROR(5)",
         [&] { util.sign(ecKey, kSha256, data, &out); }},
        {"overstate C_Encrypt 16", 7721,
         "RSA 공개키로 암호화하는 데에 실패하였습니다. CKR_GENERAL_ERROR(5)",
         [&] { util.rsaPubEncrypt(publicKey, data, &out); }},
        {"overstate C_Decrypt 300", 7722,
         "개인키로 복호화하는 데에 실패하였습니다. CKR_GENERAL_ERROR(5)",
         [&] { util.rsaPriDecrypt(privateKey, cipher, &out); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rule);
        token.setRules(row.rule);
        EXPECT_FAILURE(DeviceErrorException, row.code, row.text, row.call());
        token.setRules("");
    }

    // Past the room that the label is read into.
    token.setRules("overstate C_GetAttributeValue 2000");
    ByteArray label("untouched");
    // Unlike the calls above, this one does not throw; it leaves the label as it was. The null
    // pointers stand for details that the caller does not want.
    util.getObjectSimpleInfo(publicKey, nullptr, nullptr, nullptr, nullptr, nullptr, &label);
    EXPECT_EQ(label, ByteArray("untouched"));
}

// An RSA signature that the key's certificate, or its public key object, refutes is not handed out:
// a faulty one could tell its receiver the private key.
TEST_F(SoftCrypto, ASignatureThatTheKeyRefutesFails) {
    const auto [publicKey, privateKey, publicKeyInfo] = makeRsaPair(CryptokiUtil::KT_SIGN);
    const ByteArray data("data to be signed");
    token.setRules("garble C_Sign");
    ByteArray out("untouched");
    // sign checks the token's result before it fills the output, so the garbled signature ends as
    // an error and the preset value stays.
    EXPECT_FAILURE(DeviceErrorException, 7719,
                   "RSA 서명에 실패하였습니다. CKR_SIGNATURE_INVALID(192)",
                   util.sign(privateKey, kSha256, data, &out));
    EXPECT_EQ(out, ByteArray("untouched"));
    token.setRules("");
    // The same handle then gives a good signature, so the refusal has not spoiled the key or the
    // session.
    util.sign(privateKey, kSha256, data, &out);
    EXPECT_THAT(opensslVerify(publicKeyInfo, data, out), HasSubstr("Verified OK"));
}

// A value length that no token keeps is a driver fault, refused before any room is made for it:
// neither the process's memory nor an allocation failure decides the outcome.
TEST_F(SoftCrypto, ADriverThatAnnouncesAHugeValueFails) {
    const auto [publicKey, privateKey, publicKeyInfo] = makeRsaPair(CryptokiUtil::KT_SIGN);
    // The lengths probe different arithmetic: 2^62 is positive in any 64-bit type, 2^63 turns
    // negative when read as signed, and 2^63 - 2 is one below the largest signed value, so adding
    // 2 to it overflows.
    for (const char* length : {"0x4000000000000000", "0x8000000000000000", "0x7ffffffffffffffe"}) {
        SCOPED_TRACE(length);
        token.setRules(std::string("announce ") + length);
        RSAPublicKey key;
        EXPECT_FAILURE(
            DeviceErrorException, 7723,
            "보안토큰의 RSA 공개키에 대한 속성을 얻는 데에 실패하였습니다. CKR_GENERAL_ERROR(5)",
            util.getRsaPublicKey(publicKey, &key));
    }
    token.setRules("");
    RSAPublicKey key;
    // The key can still be read in the same session; a failure would throw and end the test.
    util.getRsaPublicKey(publicKey, &key);
}

TEST_F(SoftCrypto, OnlyABiometricTokenTellsTheIdentityNumber) {
    ByteArray number;
    EXPECT_FAILURE(DeviceErrorException, 7740, "BIO 보안토큰에서만 지원되는 기능입니다.",
                   util.getIDN(0, &number));
}

}  // namespace
