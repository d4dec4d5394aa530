#include "pkitoolkit/src/service/cmp/cmp_client.h"

#include "pkitoolkit/src/crypto/key_file.h"
#include "pkitoolkit/src/service/cmp/client_steps.h"
#include "pkitoolkit/src/service/common.h"

using namespace pkitoolkit;
using namespace pkitoolkit::cmp;
using QMPKI::X509Certificate;

CMP::CMP() : LogUtil(kLog) {}

CMP::~CMP() = default;

int CMP::setSecureTokenUtil(CryptokiUtil* token) {
    token_ = token;
    return 0;
}

void CMP::setCKAIDInSecureToken(const ByteArray& signId, const ByteArray& kmId) {
    signId_ = signId;
    kmId_ = kmId;
}

void CMP::setOldCertCKAIDInSecureToken(const ByteArray& signId, const ByteArray& kmId) {
    oldSignId_ = signId;
    oldKmId_ = kmId;
}

void CMP::setPrivateKey(Keys& keys, const ByteArray* encryptedKey, const QString& password) {
    if (encryptedKey == nullptr) {
        return;
    }
    sameCode([&] {
        keys.key =
            std::make_unique<RSAPrivateKey>(openKeyFile<RSAPrivateKey>(*encryptedKey, password));
        keys.encryptedKey = std::make_unique<ByteArray>(*encryptedKey);
    });
}

void CMP::setCertificate(Keys& keys, const X509Certificate* certificate) {
    if (certificate == nullptr) {
        return;
    }
    sameCode([&] {
        auto copy = std::make_unique<X509Certificate>(*certificate);
        auto key = std::make_unique<RSAPublicKey>();
        copy->getSubjectPublicKey(key.get());
        keys.certificate = std::move(copy);
        keys.publicKey = std::move(key);
    });
}

void CMP::setCertificate(Keys& keys, const ByteArray* der) {
    if (der != nullptr) {
        const X509Certificate decoded = sameCode([&] { return decodedCertificate(*der); });
        setCertificate(keys, &decoded);
    }
}

void CMP::setSignPrivateKey(const ByteArray* key, const QString& password) {
    setPrivateKey(sign_, key, password);
}
void CMP::setKmPrivateKey(const ByteArray* key, const QString& password) {
    setPrivateKey(km_, key, password);
}
void CMP::setOldSignPrivateKey(const ByteArray* key, const QString& password) {
    setPrivateKey(oldSign_, key, password);
}
void CMP::setOldKmPrivateKey(const ByteArray* key, const QString& password) {
    setPrivateKey(oldKm_, key, password);
}
void CMP::setSignCert(const X509Certificate* certificate) {
    setCertificate(sign_, certificate);
}
void CMP::setSignCert(const ByteArray* der) {
    setCertificate(sign_, der);
}
void CMP::setKmCert(const X509Certificate* certificate) {
    setCertificate(km_, certificate);
}
void CMP::setKmCert(const ByteArray* der) {
    setCertificate(km_, der);
}
void CMP::setOldSignCert(const X509Certificate* certificate) {
    setCertificate(oldSign_, certificate);
}
void CMP::setOldSignCert(const ByteArray* der) {
    setCertificate(oldSign_, der);
}
void CMP::setOldKmCert(const X509Certificate* certificate) {
    setCertificate(oldKm_, certificate);
}
void CMP::setOldKmCert(const ByteArray* der) {
    setCertificate(oldKm_, der);
}
