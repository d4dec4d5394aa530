/*
 * Makes an RSA key pair in the cryptographic module, wraps its private half as PKCS #8 and tests
 * whether two keys belong together. `generateKeyPair` must have succeeded before
 * `getPrivateKeyInfo` has a generated key to encode; the test is static and uses only the keys it
 * is given, first in a signature and then in an encryption round trip.
 */
#include "pkitoolkit/src/crypto/rsa_key_pair_generator.h"

#include "pkitoolkit/src/asn1/modules/pkcs8.h"
#include "pkitoolkit/src/crypto/rsa_cipher.h"
#include "pkitoolkit/src/crypto/rsa_signature.h"
#include "pkitoolkit/src/util/der.h"
#include "pkitoolkit/src/util/guards.h"
#include "pkitoolkit/src/util/module_call.h"
#include "platform/code_page.h"

using namespace pkitoolkit;

namespace {

constinit const Logger kLog{"RSAKeyPairGenerator"};

// A wrong result gives false, but a key that the cipher or the module refuses leaves as the
// cipher's exception.
bool encryptsAndDecrypts(const PrivateKey& privateKey, const PublicKey& publicKey,
                         const ByteArray& message) {
    RSACipher cipher;
    ByteArray result;
    cipher.setOpMode(kModePkcs15);
    cipher.init(ENCRYPT_MODE, publicKey);
    cipher.doFinal(message, &result);
    cipher.init(DECRYPT_MODE, privateKey);
    cipher.doFinal(result, &result);
    return result == message;
}

}  // namespace

void RSAKeyPairGenerator::generateKeyPair() {
    _KeyRSAPub publicRecord{};
    Wiped<_kstKeyRSAPrvCRT> privateRecord;
    // The module refuses a pair whose primes do not suit the exponent 65537, about one pair in
    // 33,000; new primes then suit it, and the user's issuance does not fail by chance.
    constexpr int kTries = 4;
    // Starting from the retryable status lets the first pass run; any other status, success
    // included, ends the loop at once.
    ReturnCode status = CRYPT_ERR_PRIME_GENERATION;
    for (int tried = 0; tried < kTries && status == CRYPT_ERR_PRIME_GENERATION; ++tried) {
        status =
            CALL_MODULE(kLog, PubkKeyGenRSACRT, &publicRecord, privateRecord.get(),
                        CRYPT_RSA_CRT | CRYPT_RSA_RANDOM_PRIMES, static_cast<uint16_t>(keySize_));
    }
    // Throws before either key is assigned, so a failed generation keeps the previous pair.
    requireModuleSuccess<QMPKI::InitializationException>(kLog, kNotInitialized, status);
    publicKey_.setRawRSAPublicKey(&publicRecord);
    privateKey_.fromRaw(privateRecord.get());
}

void RSAKeyPairGenerator::getPrivateKeyInfo(ByteArray* out) const {
    withPlainFailure(kLog, [&] { privateKey_.getRSAPrivateKey(out); });
    // `out` first holds the bare PKCS #1 key and is overwritten only after the PrivateKeyInfo
    // around it has been encoded.
    const QMPKI::ASN1PrivateKeyInfo info(QMPKI::PKCS8_Version_values::v1,
                                         QMPKI::TypedAlgorithmIdentifier(QMPKI::oid::rsaEncryption),
                                         out->view());
    *out = encodeDer<QMPKI::ASN1PrivateKeyInfo_PDU>(kLog, info);
}

bool RSAKeyPairGenerator::validateKeyPair(PrivateKey* privateKey, PublicKey* publicKey) {
    if (privateKey == nullptr || publicKey == nullptr) {
        kLog.debug("입력한 개인키 혹은 공개키가 NULL입니다. : return false"_ko);
        return false;
    }
    const ByteArray message("Hello World!...");
    RSASignature engine;
    if (!signsAndVerifies(engine, privateKey, publicKey, message)) {
        kLog.debug("키 쌍이 유효하지 않습니다. : return false"_ko);
        return false;
    }
    const bool valid = encryptsAndDecrypts(*privateKey, *publicKey, message);
    kLog.trace(valid ? "key Validate" : "key not Validate");
    return valid;
}
