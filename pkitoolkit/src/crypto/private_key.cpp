#include "pkitoolkit/src/crypto/private_key.h"

#include <algorithm>

#include "pkitoolkit/src/asn1/modules/identity.h"
#include "pkitoolkit/src/asn1/modules/pkcs8.h"
#include "pkitoolkit/src/asn1/modules/primitives.h"
#include "pkitoolkit/src/crypto/conversions.h"
#include "pkitoolkit/src/util/der.h"
#include "pkitoolkit/src/util/file_util.h"
#include "pkitoolkit/src/util/guards.h"
#include "platform/code_page.h"

using namespace pkitoolkit;

namespace {

constinit const Logger kLog{"PrivateKey"};

constexpr size_t kRandomSize = 20;

}  // namespace

void PrivateKey::decode(const unsigned char* data, int length) {
    decode(arrayOf(data, length));
}

void PrivateKey::decodeFile(const char* path) {
    ByteArray der;
    FileUtil::load(path, &der);
    decode(der);
}

void PrivateKey::encodeFile(const char* path, bool overwrite) const {
    ByteArray der;
    encode(&der);
    FileUtil::save(path, der, overwrite);
}

void PrivateKey::getRandom(ByteArray* out) const {
    if (out != nullptr) {
        *out = ByteArray(random_);
    }
}

void PrivateKey::setRandom(const ByteArray& value) {
    random_ = platform::toSecret(value);
}

void PrivateKey::getAlgorithmOid(const ByteArray& der, OssEncOID* out) {
    const auto info = decodeDer<QMPKI::ASN1PrivateKeyInfo_PDU>(kLog, der);
    if (out != nullptr) {
        *out = info.get_privateKeyAlgorithm().get_algorithm();
    }
}

void PrivateKey::makeRandom(QMPKI::ASN1PrivateKeyInfo* info) const {
    if (!useAttribute_ || info == nullptr || random_.empty()) {
        return;
    }
    const OssBitString bits(8 * std::min(random_.size(), kRandomSize), random_.data());
    const OssOpen value(encodeDer<QMPKI::RandomData_PDU>(logger(), bits));
    info->set_attributes({QMPKI::Attribute(QMPKI::oid::id_randomNum, {value})});
}

void PrivateKey::parseRandom(const QMPKI::ASN1PrivateKeyInfo* info) {
    if (info == nullptr || !info->attributes_is_present()) {
        return;
    }
    for (const QMPKI::Attribute& attribute : *info->get_attributes()) {
        if (attribute.get_type() != QMPKI::oid::id_randomNum) {
            continue;
        }
        for (const OssOpen& value : attribute.get_values()) {
            withFailure<QMPKI::ASN1EncodingException>(logger(), kDecodingFailed, "%s", [&] {
                random_ = platform::toSecret(
                    decodeDer<QMPKI::RandomData_PDU>(logger(), value.encoded()).bytes());
            });
        }
    }
}

void PrivateKey::requireArgument(const ByteArray* argument, Site site) const {
    if (argument == nullptr) {
        logger().fail<QMPKI::NullPointerException>({kNullArgument, site},
                                                   "파라미터가 널입니다."_ko);
    }
}
