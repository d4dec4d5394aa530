/*
 * Stores a symmetric key in a SecretBytes member and hands out copies of it; getEncoded does
 * nothing when given a null output.
 */
#include "pkitoolkit/src/crypto/key.h"

namespace {

constinit const pkitoolkit::Logger kLog{"SecretKey"};

}  // namespace

SecretKey::SecretKey() : Key(kLog) {}

SecretKey::SecretKey(const ByteArray& keyBytes) : SecretKey() {
    setKey(keyBytes);
}

void SecretKey::setKey(const ByteArray& keyBytes) {
    bytes_ = platform::toSecret(keyBytes);
}

void SecretKey::getEncoded(ByteArray* out) const {
    if (out != nullptr) {
        out->assign(bytes_);
    }
}
