/*
 * Converts an RSA private key between PKCS #8, PKCS #1 and the module's two record forms. `key_`
 * is the centre: `decode`, `parseRSAPrivate` and `fromRaw` replace it, while the encoders, the
 * component getters and the record getters read from it. The version and key bytes of the last
 * PKCS #8 input are kept beside it, and only `decode` updates them.
 */
#include "pkitoolkit/src/asn1/modules/pkcs8.h"
#include "pkitoolkit/src/crypto/conversions.h"
#include "pkitoolkit/src/crypto/rsa_keys.h"
#include "pkitoolkit/src/util/der.h"
#include "pkitoolkit/src/util/guards.h"
#include "pkitoolkit/src/util/null_values.h"
#include "pkitoolkit/src/util/util.h"

using namespace pkitoolkit;

namespace {

constinit const Logger kLog{"RSAPrivateKey"};

}  // namespace

RSAPrivateKey::RSAPrivateKey() : PrivateKey(kLog) {}

// The copy goes through DER and keeps no tie to `other`. With null, `decode` is still called, on
// an empty array.
RSAPrivateKey::RSAPrivateKey(const RSAPrivateKey* other) : RSAPrivateKey() {
    ByteArray der;
    if (other != nullptr) {
        other->encode(&der);
    }
    RSAPrivateKey::decode(der);
}

// The text lives in `text_`, so the pointer is good only until the next call or the end of the
// key. It includes the private exponent and the primes, so it is as secret as the key itself.
const char* RSAPrivateKey::toString() {
    text_ = getAlgorithm();
    appendHexLine(text_, "\n\tpkiKey=", decodedKey_.bytes());
    appendHexLine(text_, "\tRandom=", random_);
    text_ +=
        platform::printfFormat("RSAPrivate Key Info\nVersion=%d\n", key_.get_version()).c_str();
    appendHexLine(text_, "Modulus=", key_.get_modulus().bytes());
    appendHexLine(text_, "publicExponent=", key_.get_publicExponent().bytes());
    appendHexLine(text_, "privateExponent=", key_.get_privateExponent().bytes());
    appendHexLine(text_, "prime1=", key_.get_prime1().bytes());
    appendHexLine(text_, "prime2=", key_.get_prime2().bytes());
    appendHexLine(text_, "exponent1=", key_.get_exponent1().bytes());
    appendHexLine(text_, "exponent2=", key_.get_exponent2().bytes());
    return text_.c_str();
}

void RSAPrivateKey::decode(const ByteArray& der) {
    const auto info = decodeDer<QMPKI::ASN1PrivateKeyInfo_PDU>(kLog, der, Coding::Unconstrained);
    withPlainFailure(kLog, [&] {
        // The inner key is decoded into a local and the random value is parsed before `key_`
        // changes, so a failure in either leaves the old components in place.
        auto key = decodeDer<QMPKI::ASN1RSAPrivateKey_PDU>(kLog, info.get_privateKey().bytes());
        parseRandom(&info);
        key_ = std::move(key);
    });
    infoVersion_ = info.get_version();
    decodedKey_ = info.get_privateKey();
}

// Yields PKCS #8 when `getPKCS8Endode()` is set, otherwise the bare PKCS #1 key. `*out` is
// assigned last, so it is unchanged if a step throws.
void RSAPrivateKey::encode(ByteArray* out) const {
    requireArgument(out);
    ByteArray der;
    getRSAPrivateKey(&der);
    if (getPKCS8Endode()) {
        // PKCS #1 asks for an explicit NULL as the parameters of rsaEncryption, not for their
        // absence.
        OssOpen parameters;
        QMPKI::set_open_null(&parameters);
        QMPKI::ASN1PrivateKeyInfo info(infoVersion_, {QMPKI::oid::rsaEncryption, parameters},
                                       der.view());
        makeRandom(&info);
        der = encodeDer<QMPKI::ASN1PrivateKeyInfo_PDU>(kLog, info, Coding::Unconstrained);
    }
    *out = std::move(der);
}

void RSAPrivateKey::parseRSAPrivate(const char* der, int length) {
    parseRSAPrivate(arrayOf(reinterpret_cast<const unsigned char*>(der), length));
}

// Sets the components alone: a later PKCS #8 `encode` uses the version from the last `decode`, or
// 0 if there was none.
void RSAPrivateKey::parseRSAPrivate(const ByteArray& der) {
    key_ = decodeDer<QMPKI::ASN1RSAPrivateKey_PDU>(kLog, der);
}

void RSAPrivateKey::getRSAPrivateKey(ByteArray* out) const {
    requireArgument(out);
    *out = withFailure<QMPKI::ASN1EncodingException>(kLog, kDecodingFailed, "%s", [&] {
        return encodeDer<QMPKI::ASN1RSAPrivateKey_PDU>(kLog, key_, Coding::Unconstrained);
    });
}

void RSAPrivateKey::getModulus(ByteArray* out) const {
    Util::HugeIntToByteArray(&key_.get_modulus(), out);
}

void RSAPrivateKey::getPublicExponent(ByteArray* out) const {
    Util::HugeIntToByteArray(&key_.get_publicExponent(), out);
}

void RSAPrivateKey::getPrivateExponent(ByteArray* out) const {
    Util::HugeIntToByteArray(&key_.get_privateExponent(), out);
}

void RSAPrivateKey::getPrime1(ByteArray* out) const {
    Util::HugeIntToByteArray(&key_.get_prime1(), out);
}

void RSAPrivateKey::getPrime2(ByteArray* out) const {
    Util::HugeIntToByteArray(&key_.get_prime2(), out);
}

void RSAPrivateKey::getExponent1(ByteArray* out) const {
    Util::HugeIntToByteArray(&key_.get_exponent1(), out);
}

void RSAPrivateKey::getExponent2(ByteArray* out) const {
    Util::HugeIntToByteArray(&key_.get_exponent2(), out);
}

void RSAPrivateKey::getCoefficient(ByteArray* out) const {
    Util::HugeIntToByteArray(&key_.get_coefficient(), out);
}

// Judged by the coefficient alone, which is empty in an unset key as well.
bool RSAPrivateKey::isCRTKey() const {
    return !key_.get_coefficient().empty();
}

void RSAPrivateKey::toRaw(_kstKeyRSAPrvCRT* out) {
    _kstKeyRSAPrvCRT& record = out != nullptr ? *out : *crtRecord_;
    loadNumber(record.n, key_.get_modulus().bytes());
    loadNumber(record.e, key_.get_publicExponent().bytes());
    loadNumber(record.d, key_.get_privateExponent().bytes());
    loadNumber(record.p, key_.get_prime1().bytes());
    loadNumber(record.q, key_.get_prime2().bytes());
    loadNumber(record.dP, key_.get_exponent1().bytes());
    loadNumber(record.dQ, key_.get_exponent2().bytes());
    loadNumber(record.qInv, key_.get_coefficient().bytes());
}

void RSAPrivateKey::fromRaw(const _kstKeyRSAPrvCRT* in) {
    const _kstKeyRSAPrvCRT& record = in != nullptr ? *in : *crtRecord_;
    // Version 0 marks a two-prime key in PKCS #1.
    key_ = QMPKI::ASN1RSAPrivateKey(
        0, integerOf(record.n), integerOf(record.e), integerOf(record.d), integerOf(record.p),
        integerOf(record.q), integerOf(record.dP), integerOf(record.dQ), integerOf(record.qInv));
}

_kstKeyRSAPrvCRT* RSAPrivateKey::getRSARawPriKeyCRT() {
    toRaw();
    return crtRecord_.get();
}

// Fills a record apart from the CRT one, so pointers to both can be used together, as
// `RSACipher::decrypt` does. No public exponent is loaded into it; callers pass the public key
// alongside.
_KeyRSAPrv* RSAPrivateKey::getRSAPriKey() {
    loadNumber(plainRecord_->p, key_.get_prime1().bytes());
    loadNumber(plainRecord_->q, key_.get_prime2().bytes());
    loadNumber(plainRecord_->d, key_.get_privateExponent().bytes());
    loadNumber(plainRecord_->n, key_.get_modulus().bytes());
    return plainRecord_.get();
}
