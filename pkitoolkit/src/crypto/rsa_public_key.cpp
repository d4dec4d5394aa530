/*
 * Keeps an RSA public key in three forms: the components in `key_`, the module's record in `raw_`
 * and the encoded structure in `info_`. Input as DER goes through `setSubjectPublicKeyInfo` and
 * `setKey`, which together fill all three; input as a record goes through `fromRaw`, which derives
 * the other two.
 */
#include "pkitoolkit/src/crypto/conversions.h"
#include "pkitoolkit/src/crypto/rsa_keys.h"
#include "pkitoolkit/src/util/der.h"
#include "pkitoolkit/src/util/null_values.h"
#include "pkitoolkit/src/util/util.h"

using namespace pkitoolkit;

namespace {

constinit const Logger kLog{"RSAPublicKey"};

}  // namespace

// The algorithm is set up front because `fromRaw` fills in only the key bits.
RSAPublicKey::RSAPublicKey() : PublicKey(kLog) {
    OssString parameters;
    QMPKI::set_string_null(&parameters);
    info_.set_algorithm({QMPKI::oid::rsaEncryption, parameters});
}

const char* RSAPublicKey::toString() {
    text_.clear();
    appendHexLine(text_, "modulus=", key_.get_modulus().bytes(), "\r\n");
    appendHexLine(text_, "publicExponent=", key_.get_publicExponent().bytes(), "\r\n");
    return text_.c_str();
}

void RSAPublicKey::decode(const ByteArray& der) {
    try {
        const auto info = decodeDer<QMPKI::SubjectPublicKeyInfo_PDU>(kLog, der);
        setSubjectPublicKeyInfo(&info);
    } catch (const QMPKI::ASN1DecodingException&) {
        // Also reached when the outer structure decodes but the key in it does not. The whole
        // input is then tried as a bare key, and if that fails too, the exception goes to the
        // caller.
        const QMPKI::SubjectPublicKeyInfo info(
            QMPKI::AlgorithmIdentifier(QMPKI::oid::rsaEncryption), der.view());
        setSubjectPublicKeyInfo(&info);
    }
}

void RSAPublicKey::setSubjectPublicKeyInfo(const QMPKI::SubjectPublicKeyInfo* info) {
    if (info != nullptr) {
        // Decoding comes first, so a refused key leaves `info_` as it was.
        setKey(decodeDer<QMPKI::ASN1RSAPublicKey_PDU>(kLog, info->get_subjectPublicKey().bytes()));
        info_ = *info;
    }
}

void RSAPublicKey::getSubjectPublicKey(ByteArray* out) const {
    if (out != nullptr) {
        out->assign(info_.get_subjectPublicKey().bytes());
    }
}

void RSAPublicKey::setPublicKey(const ByteArray& modulus, const ByteArray& exponent) {
    setKey({OssHugeInt::fromUnsigned(modulus), OssHugeInt::fromUnsigned(exponent)});
}

void RSAPublicKey::getPublicKeyRaw(ByteArray* modulus, ByteArray* exponent) const {
    Util::HugeIntToByteArray(&key_.get_modulus(), modulus);
    Util::HugeIntToByteArray(&key_.get_publicExponent(), exponent);
}

void RSAPublicKey::toRaw() {
    if (!key_.get_modulus().empty()) {
        setKey(key_);
    }
}

void RSAPublicKey::fromRaw() {
    key_ = {integerOf(raw_.n), integerOf(raw_.e)};
    info_.set_subjectPublicKey(encodeDer<QMPKI::ASN1RSAPublicKey_PDU>(kLog, key_).view());
}

_KeyRSAPub* RSAPublicKey::getRawRSAPublicKey() {
    toRaw();
    return &raw_;
}

void RSAPublicKey::setRawRSAPublicKey(const _KeyRSAPub* raw) {
    if (raw != nullptr) {
        raw_ = *raw;
        fromRaw();
    }
}

// Both numbers are loaded into a local record first, so a throw on the way leaves the old key
// whole.
void RSAPublicKey::setKey(QMPKI::ASN1RSAPublicKey key) {
    _KeyRSAPub raw{};
    loadNumber(raw.n, key.get_modulus().bytes());
    loadNumber(raw.e, key.get_publicExponent().bytes());
    raw_ = raw;
    key_ = std::move(key);
}
