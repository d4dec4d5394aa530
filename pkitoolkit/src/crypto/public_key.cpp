/*
 * Moves a public key between files, DER and its SubjectPublicKeyInfo; what goes out passes through
 * the virtual `encode`, and what a file holds through the subclass's `decode`.
 */
#include "pkitoolkit/src/crypto/public_key.h"

#include "pkitoolkit/src/util/der.h"
#include "pkitoolkit/src/util/file_util.h"
#include "platform/code_page.h"

void PublicKey::decodeFile(const char* path) {
    ByteArray der;
    FileUtil::load(path, &der);
    decode(der);
}

void PublicKey::encode(ByteArray* out) const {
    if (out != nullptr) {
        *out = pkitoolkit::encodeDer<QMPKI::SubjectPublicKeyInfo_PDU>(logger(), info_);
    }
}

void PublicKey::encodeFile(const char* path, bool overwrite) const {
    ByteArray der;
    encode(&der);
    FileUtil::save(path, der, overwrite);
}

// A null `out` is logged and ignored, where `encode` ignores it silently.
void PublicKey::getSubjectPublicKeyInfo(EncodedBuffer* out) const {
    if (out == nullptr) {
        logger().debug("데이터를 반환 받을 EncodedBuffer가 NULL입니다. : return"_ko);
        return;
    }
    ByteArray der;
    encode(&der);
    out->assign(der);
}
