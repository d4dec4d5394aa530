#include "pkitoolkit/src/crypto/key_store.h"

#include <functional>

#include "pkitoolkit/src/crypto/pair_arguments.h"
#include "pkitoolkit/src/util/file_util.h"

using namespace pkitoolkit;

namespace {

KeyStore::Certificate decoded(const ByteArray& der) {
    KeyStore::Certificate certificate;
    certificate.decode(der);
    return certificate;
}

KeyStore::Certificate decodedFile(const QString& path) {
    return decoded(FileUtil::loadOfPair(toPathText(path).c_str()));
}

}  // namespace

void KeyStore::clear() {
    signing_.clear();
    keyManagement_.clear();
}

int KeyStore::size(CertType type) const {
    return static_cast<int>(getAllDN(type).size());
}

QStringList KeyStore::getAllDN(CertType type) const {
    if (type != kSign && type != kKm) {
        throw QMPKI::PKIException(kNullArgument, "알 수 없는 인증서 종류입니다."_ko);
    }
    QStringList dns;
    for (const auto& [dn, pair] : type == kSign ? signing_ : keyManagement_) {
        dns.append(dn);
    }
    return dns;
}

QList<CertKeyPair*> KeyStore::getAllCertAndKeys(CertType type) {
    QList<CertKeyPair*> pairs;
    for (auto& [dn, pair] : pairsOf(type)) {
        pairs.append(&pair);
    }
    return pairs;
}

void KeyStore::designateSpecificCert(const QString& dn, CertType type) {
    requireArguments(!dn.isEmpty());
    dn_ = dn;
    type_ = type;
}

CertKeyPair* KeyStore::getCertKeyPair(const QString& dn, CertType type) {
    requireArguments(!dn.isEmpty());
    const auto found = pairsOf(type).find(dn);
    return found != pairsOf(type).end() ? &found->second : nullptr;
}

CertKeyPair* KeyStore::createCertKeyPair(const QString& dn, CertType type) {
    requireArguments(!dn.isEmpty());
    return &pairsOf(type)[dn];
}

CertKeyPair& KeyStore::pairFor(const Certificate& certificate) {
    return *createCertKeyPair(toQString(certificate.getSubjectDN()), certificate.getCertType());
}

void KeyStore::insertCert(const Certificate* certificate) {
    requireArguments(certificate);
    pairFor(*certificate).setCert(certificate);
}

void KeyStore::insertCert(const ByteArray* der) {
    requireArguments(der);
    pairFor(decoded(*der)).setCert(der);
}

void KeyStore::insertCert(const ByteArray& der) {
    requireArguments(!der.isEmpty());
    insertCert(&der);
}

void KeyStore::insertCert(const QString& path) {
    requireArguments(!path.isEmpty());
    pairFor(decodedFile(path)).setCert(path);
}

void KeyStore::insertCertAndKey(CertKeyPair* pair) {
    requireArguments(pair);
    // First, since decrypting the key may bring the random value.
    const RSAPrivateKey* key = pair->getKey();
    insertCertAndKey(pair->getCert(), key, pair->getPassword(), pair->getRandom());
}

void KeyStore::insertCertAndKey(const Certificate* certificate, const RSAPrivateKey* key,
                                const QString& password, const ByteArray* random) {
    requireArguments(certificate, key, !password.isNull());
    pairFor(*certificate).setCertAndKey(certificate, key, password, random);
}

void KeyStore::insertCertAndKey(const ByteArray* certDer, const ByteArray* encryptedKey) {
    requireArguments(certDer, encryptedKey);
    pairFor(decoded(*certDer)).setCertAndKey(certDer, encryptedKey);
}

void KeyStore::insertCertAndKey(const ByteArray* certDer, const ByteArray* encryptedKey,
                                const QString& password) {
    requireArguments(certDer, encryptedKey, !password.isNull());
    pairFor(decoded(*certDer)).setCertAndKey(certDer, encryptedKey, password);
}

void KeyStore::insertCertAndKey(const ByteArray* certDer, const ByteArray* pkcs8Key,
                                const QString& password, const ByteArray* random) {
    requireArguments(certDer, pkcs8Key, !password.isNull());
    pairFor(decoded(*certDer)).setCertAndKey(certDer, pkcs8Key, password, random);
}

void KeyStore::insertCertAndKey(const QString& certPath, const QString& keyPath,
                                const QString& password) {
    requireArguments(!certPath.isEmpty(), !keyPath.isEmpty(), !password.isNull());
    pairFor(decodedFile(certPath)).setCertAndKey(certPath, keyPath, password);
}

void KeyStore::insertKey(const QString& dn, const RSAPrivateKey* key, const QString& password,
                         const ByteArray* random, CertType type) {
    requireArguments(key, !password.isNull());
    createCertKeyPair(dn, type)->setKey(key, password, random);
}

void KeyStore::insertKey(const QString& dn, const ByteArray* encryptedKey, CertType type) {
    requireArguments(encryptedKey);
    createCertKeyPair(dn, type)->setKey(encryptedKey);
}

void KeyStore::insertKey(const QString& dn, const ByteArray* encryptedKey, const QString& password,
                         CertType type) {
    requireArguments(encryptedKey, !password.isNull());
    createCertKeyPair(dn, type)->setKey(encryptedKey, password);
}

void KeyStore::insertKey(const QString& dn, const ByteArray* pkcs8Key, const QString& password,
                         const ByteArray* random, CertType type) {
    requireArguments(pkcs8Key, !password.isNull());
    createCertKeyPair(dn, type)->setKey(pkcs8Key, password, random);
}

void KeyStore::insertKey(const QString& dn, const QString& keyPath, const QString& password,
                         CertType type) {
    requireArguments(!keyPath.isEmpty(), !password.isNull());
    createCertKeyPair(dn, type)->setKey(keyPath, password);
}

void KeyStore::insertKeyRandom(const QString& dn, const ByteArray* random, CertType type) {
    requireArguments(random != nullptr && !random->isEmpty());
    createCertKeyPair(dn, type)->setRandom(random);
}

template <class Getter>
auto KeyStore::read(const QString& dn, CertType type, Getter getter) {
    using Result = std::invoke_result_t<Getter, CertKeyPair&>;
    CertKeyPair* pair = getCertKeyPair(dn, type);
    return pair != nullptr ? std::invoke(getter, *pair) : Result();
}

KeyStore::Certificate* KeyStore::getCert(const QString& dn, CertType type) {
    return read(dn, type, &CertKeyPair::getCert);
}

ByteArray* KeyStore::getCertData(const QString& dn, CertType type) {
    return read(dn, type, &CertKeyPair::getCertData);
}

RSAPrivateKey* KeyStore::getPrivateKey(const QString& dn, CertType type) {
    return read(dn, type, &CertKeyPair::getKey);
}

ByteArray* KeyStore::getPrivateKeyInfo(const QString& dn, CertType type) {
    return read(dn, type, &CertKeyPair::getKeyInfo);
}

ByteArray* KeyStore::getEncryptedPrivateKeyData(const QString& dn, CertType type) {
    return read(dn, type, &CertKeyPair::getEncryptedKeyData);
}

ByteArray* KeyStore::getKeyRandom(const QString& dn, CertType type) {
    return read(dn, type, &CertKeyPair::getRandom);
}

QString KeyStore::getCertDirPath(const QString& dn, CertType type) {
    return read(dn, type, &CertKeyPair::getCertDirPath);
}

QString KeyStore::getCertFilePath(const QString& dn, CertType type) {
    return read(dn, type, &CertKeyPair::getCertFilePath);
}

QString KeyStore::getKeyDirPath(const QString& dn, CertType type) {
    return read(dn, type, &CertKeyPair::getKeyDirPath);
}

QString KeyStore::getKeyFilePath(const QString& dn, CertType type) {
    return read(dn, type, &CertKeyPair::getKeyFilePath);
}

QString KeyStore::getKeyPassword(const QString& dn, CertType type) {
    return read(dn, type, &CertKeyPair::getPassword);
}

QString KeyStore::getPinPassword(const QString& dn, CertType type) {
    return read(dn, type, &CertKeyPair::getPinPassword);
}

void KeyStore::setCertDirPath(const QString& dn, const QString& text, CertType type) {
    createCertKeyPair(dn, type)->setCertDirPath(text);
}

void KeyStore::setCertFilePath(const QString& dn, const QString& text, CertType type) {
    createCertKeyPair(dn, type)->setCertFilePath(text);
}

void KeyStore::setKeyDirPath(const QString& dn, const QString& text, CertType type) {
    createCertKeyPair(dn, type)->setKeyDirPath(text);
}

void KeyStore::setKeyFilePath(const QString& dn, const QString& text, CertType type) {
    createCertKeyPair(dn, type)->setKeyFilePath(text);
}

void KeyStore::setKeyPassword(const QString& dn, const QString& text, CertType type) {
    createCertKeyPair(dn, type)->setPassword(text);
}

void KeyStore::setPinPassword(const QString& dn, const QString& text, CertType type) {
    createCertKeyPair(dn, type)->setPinPassword(text);
}
