/*
 * Encrypts with a public RSA key and decrypts with a private one through the cryptographic module.
 * `init` stores a direction and the cipher's own copy of the key, and `doFinal` picks `encrypt` or
 * `decrypt` by that direction, with the padding read from `mode_` at that moment. Both keys can be
 * held at once, so the direction of the last `init` decides which one is used.
 */
#include "pkitoolkit/src/crypto/rsa_cipher.h"

#include <string_view>

#include "pkitoolkit/src/crypto/rsa_keys.h"
#include "pkitoolkit/src/util/module_call.h"
#include "platform/code_page.h"

using namespace pkitoolkit;

namespace {

// The old key goes first, so that a refused key does not leave the cipher working with it.
template <class RsaKey>
void replace(std::unique_ptr<RsaKey>& held, const Key& key) {
    held.reset();
    ByteArray der;
    // Going through the encoding gives the cipher a key of its own, so the caller may change or
    // free `key` after `init`.
    key.getEncoded(&der);
    auto copy = std::make_unique<RsaKey>();
    copy->decode(der);
    held = std::move(copy);
}

}  // namespace

RSACipher::RSACipher() : Cipher("RSACipher", "RSA") {}

RSACipher::~RSACipher() = default;

// The kind of key, not the direction, picks the slot it fills; whether the slot that the direction
// needs is filled is checked only in `doFinal`.
void RSACipher::init(CIPHER_MODE direction, const Key& key) {
    direction_ = direction;
    const std::string_view kind = key.getAlgorithm();
    if (kind == "RSAPrivateKey") {
        replace(privateKey_, key);
    } else if (kind == "RSAPublicKey") {
        replace(publicKey_, key);
    } else {
        logger().fail<QMPKI::InvalidParameterException>(kInvalidArgument,
                                                        "알수 없는 키 종류(%s)입니다.."_ko, kind);
    }
}

void RSACipher::doFinal(const ByteArray& data, ByteArray* out) {
    require(direction_ != kDirectionNotSet, "Cipher 객체가 초기화되지 않았습니다."_ko);
    require(privateKey_ || publicKey_, "개인키나 공개키가 설정되지 않았습니다."_ko);
    requireOutput(out);
    // The result is complete before `out` is assigned, so `data` and `out` may be the same array.
    out->assign(direction_ == ENCRYPT_MODE ? encrypt(data) : decrypt(data));
}

ByteArray RSACipher::encrypt(const ByteArray& message) {
    require(publicKey_ != nullptr, "공개키가 설정되지 않았습니다."_ko);
    const _KeyRSAPub* key = publicKey_->getRawRSAPublicKey();
    ModuleInput input(message);
    ModuleOutput output;
    const ReturnCode status =
        usesOaep()
            ? CALL_MODULE(logger(), PubEncRSA_PKCS1_OAEP, output, input, CRYPT_HASH_SHA1, key)
            : CALL_MODULE(logger(), PubEncRSA_PKCS1_V15, output, input, key);
    require(status == CRYPT_OK, "올바른 공개키가 아닙니다."_ko);
    return ByteArray(output.bytes());
}

ByteArray RSACipher::decrypt(const ByteArray& ciphertext) {
    require(privateKey_ != nullptr, "개인키가 설정되지 않았습니다."_ko);
    const bool oaep = usesOaep();
    const _kstKeyRSAPrvCRT* crtKey = privateKey_->getRSARawPriKeyCRT();
    ModuleInput input(ciphertext);
    ModuleOutput output;
    ReturnCode status =
        oaep ? CALL_MODULE(logger(), PubdecryptRSACRT_PKCS1_OAEP, output, input, CRYPT_HASH_SHA1,
                           crtKey)
             : CALL_MODULE(logger(), PubdecryptRSACRT_PKCS1_V15, output, input, crtKey);
    // Bad padding is not tried again: the time of a second attempt would give it away.
    if (status != CRYPT_OK && status != CRYPT_VERIFY_INVALID) {
        // The plain record gets no `e`, so the public half goes along with it, taken from the CRT
        // record that was filled above.
        const _KeyRSAPrv* plainKey = privateKey_->getRSAPriKey();
        const _KeyRSAPub blinding{crtKey->e, crtKey->n};
        status = oaep ? CALL_MODULE(logger(), PubdecryptRSA_PKCS1_OAEP, output, input,
                                    CRYPT_HASH_SHA1, plainKey, &blinding)
                      : CALL_MODULE(logger(), PubdecryptRSA_PKCS1_V15, output, input, plainKey,
                                    &blinding);
    }
    require(status == CRYPT_OK, "올바른 개인키가 아닙니다."_ko);
    return ByteArray(output.bytes());
}

// Called in both directions before the module runs, so an unsupported mode throws instead of
// falling back to some padding.
bool RSACipher::usesOaep() const {
    if (mode_ != kModePkcs15 && mode_ != kModeOaep) {
        logger().fail<QMPKI::InvalidParameterException>(
            kInvalidArgument, "적합하지 않은 운영모드(%s) 입니다."_ko, modeName());
    }
    return mode_ == kModeOaep;
}

void RSACipher::require(bool condition, const std::string& message, Site site) const {
    if (!condition) {
        logger().fail<QMPKI::InitializationException>({kNotInitialized, site}, message);
    }
}
