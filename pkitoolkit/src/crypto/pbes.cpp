#include "pkitoolkit/src/crypto/pbes.h"

#include <algorithm>

#include "pkitoolkit/src/asn1/modules/pkcs8.h"
#include "pkitoolkit/src/crypto/conversions.h"
#include "pkitoolkit/src/crypto/ecdsa_keys.h"
#include "pkitoolkit/src/crypto/pbe_parameters.h"
#include "pkitoolkit/src/crypto/rsa_keys.h"
#include "pkitoolkit/src/util/der.h"
#include "pkitoolkit/src/util/file_util.h"
#include "pkitoolkit/src/util/guards.h"
#include "pkitoolkit/src/util/qt_text.h"
#include "pkitoolkit/src/util/util.h"
#include "platform/code_page.h"

using namespace pkitoolkit;

namespace {

constinit const Logger kLog{"PBES"};

constexpr int kDefaultIterations = 1024;
// What other programs of the national scheme use where ours uses its default IV.
constexpr char kForeignFixedIv[] = "0123456789012345";

constexpr _PKCS5_info kSchemes[] = {
    {kAlgPbkdf2, "", true, 0, 0, false},
    {kAlgPbes2, "", true, 0, 0, false},
    {kAlgPbmac1, "", false, 0, 0, false},
    {kAlgTripleDesCbc, "3DES", true, 24, 8, false},
    {kAlgPkcs12TripleDesWith3Keys, "3DES", true, 24, 8, true},
    {kAlgPkcs12TripleDesWith2Keys, "3DES", true, 16, 8, true},
    {kAlgPkcs12Rc2With40Bits, "40BITRC2", false, 8, 8, true},
    {kAlgSeedCbc, "SEED", true, 16, 16, false},
    {kAlgSeedCbcWithSha1, "SEED", true, 16, 16, false},
};

void requireRsaOrEcdsa(const ByteArray& der) {
    try {
        RSAPrivateKey().decode(der);
    } catch (const QMPKI::PKIException&) {
        ECDSAPrivateKey().decode(der);
    }
}

// The cipher takes most garbage for well padded, so this is what notices a wrong password.
ByteArray checkedKey(ByteArray der) {
    withFailure<QMPKI::InvalidPrivateKeyInfoException>(
        kLog, kInvalidPrivateKey,
        "개인키내의 RSAPrivateKeyInfo 구조를 해독할 수가 없습니다.\r\n"
        "개인키의 암호를 다시 확인하십시오.%s\n"_ko,
        [&] {
            OssEncOID algorithm;
            PrivateKey::getAlgorithmOid(der, &algorithm);
            if (algorithm == QMPKI::oid::rsaEncryption) {
                requireRsaOrEcdsa(der);
            }
        });
    return der;
}

ByteArray decryptKey(PbeParameters parameters, const ByteArray& password, const ByteArray& data) {
    try {
        return checkedKey(parameters.crypt(DECRYPT_MODE, password, data));
    } catch (const QMPKI::InvalidPrivateKeyInfoException&) {
        if (!parameters.hasFixedIv()) {
            throw;
        }
    }
    parameters.iv = kForeignFixedIv;
    return checkedKey(parameters.crypt(DECRYPT_MODE, password, data));
}

bool isGiven(const void* out, const char* className, Site site = Site::current()) {
    if (out == nullptr) {
        kLog.error(
            platform::printfFormat("데이터를 반환 받을 %s가 NULL입니다. : return"_ko, className),
            site);
    }
    return out != nullptr;
}

}  // namespace

PBES::PBES() : LogUtil(kLog) {
    reset();
}

const _PKCS5_info* PBES::find_pkcs5_info_by_enum(AlgorithmType type) {
    const auto* found = std::ranges::find(kSchemes, type, &_PKCS5_info::type);
    return found != std::end(kSchemes) ? found : nullptr;
}

const _PKCS5_info* PBES::find_pkcs5_info_by_oid(const char* oid) {
    const auto* algorithm = Util::find_algorithm_info_by_oid(oid);
    return algorithm != nullptr ? find_pkcs5_info_by_enum(algorithm->type) : nullptr;
}

const _PKCS5_info* PBES::find_pkcs5_info_by_oid(const OssEncOID* oid) {
    return find_pkcs5_info_by_oid(ByteArray(oid).c_str());
}

void PBES::setPassword(const char* password) {
    setPassword(ByteArray(password));
}

void PBES::setPassword(const ByteArray& password) {
    password_.assign(password);
}

void PBES::setPassword(const QString& password) {
    setPassword(toNarrow(password));
}

void PBES::getSalt(ByteArray* out) const {
    if (isGiven(out, "ByteArray")) {
        out->assign(salt_);
    }
}

void PBES::setEncryptionAlgorithm(AlgorithmType type) {
    scheme_ = find_pkcs5_info_by_enum(type);
}

void PBES::getPriKey(ByteArray* out) const {
    if (isGiven(out, "ByteArray")) {
        out->assign(privateKey_);
    }
}

void PBES::getPriKey(PrivateKey* key) const {
    if (isGiven(key, "PrivateKey")) {
        key->decode(privateKey_);
    }
}

void PBES::encode(ByteArray* out) {
    reset();
    if (password_.isEmpty()) {
        kLog.fail<QMPKI::InitializationException>(
            kNotInitialized, "PrivateKeyInfo의 암호가 설정되지 않았습니다."_ko);
    }
    if (out == nullptr) {
        kLog.fail<QMPKI::NullPointerException>(kNullArgument, "파라미터가 NULL 입니다."_ko);
    }
    const auto parameters = PbeParameters::draw(*scheme_, pbes2_, iterations_);
    const ByteArray encrypted = parameters.crypt(ENCRYPT_MODE, password_, privateKey_);
    *out = encodeDer<QMPKI::EncryptedPrivateKeyInfo_PDU>(kLog,
                                                         {parameters.describe(), encrypted.view()});
    salt_ = parameters.salt;
}

void PBES::encodeFile(const char* path, bool overwrite) {
    ByteArray der;
    encode(&der);
    FileUtil::save(path, der, overwrite);
}

void PBES::decode(const ByteArray& der) {
    reset();
    privateKey_.clear();
    const auto info = decodeDer<QMPKI::EncryptedPrivateKeyInfo_PDU>(kLog, der);
    const auto parameters = PbeParameters::read(info.get_encryptionAlgorithm());
    privateKey_ = decryptKey(parameters, password_, ByteArray(info.get_encryptedData().bytes()));
    scheme_ = parameters.scheme;
    decodedAlgorithm_ = scheme_->type;
    pbes2_ = pbes2_ && parameters.pbes2;
    iterations_ = parameters.iterations;
    salt_ = parameters.salt;
}

void PBES::decode(const unsigned char* data, int length) {
    decode(arrayOf(data, length));
}

void PBES::decodeFile(const char* path) {
    privateKey_.clear();
    ByteArray der;
    FileUtil::load(path, &der);
    decode(der);
}

PrivateKey* PBES::decodeFile(const char* path, const char* password) {
    setPassword(password);
    decodeFile(path);
    return nullptr;
}

const char* PBES::toString() {
    text_ = platform::printfFormat("PBES2=%d\r\nENC Algorithm= %s\r\n", pbes2_ ? 1 : 0,
                                   scheme_ != nullptr ? Util::find_oid_by_type(scheme_->type) : "");
    return text_.c_str();
}

void PBES::reset() {
    decodedAlgorithm_ = kAlgNone;
    if (scheme_ == nullptr) {
        scheme_ = find_pkcs5_info_by_enum(kAlgSeedCbc);
    }
    if (iterations_ == 0) {
        iterations_ = kDefaultIterations;
    }
    salt_.clear();
}
