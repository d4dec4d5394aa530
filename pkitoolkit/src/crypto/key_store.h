// Certificate-and-key pairs in memory, a signing and a key-management pair for each subject DN.
// Insertions and setters create a missing pair; look-ups give null, or a null text. The store owns
// its pairs; who owns a result, and how a call fails, is as in `CertKeyPair`.
#pragma once

#include <QList>
#include <QStringList>
#include <map>

#include "pkitoolkit/src/crypto/cert_key_pair.h"

class PKI_API KeyStore {
public:
    using Certificate = QMPKI::X509Certificate;

    // The designated DN stays.
    void clear();
    // Any type but the two is 1008.
    int size(CertType type) const;
    // In the order of the texts.
    QStringList getAllDN(CertType type) const;
    QStringList getAllSignDN() const { return getAllDN(kSign); }
    QStringList getAllKmDN() const { return getAllDN(kKm); }
    QList<CertKeyPair*> getAllSignCertAndKeys() { return getAllCertAndKeys(kSign); }
    QList<CertKeyPair*> getAllKmCertAndKeys() { return getAllCertAndKeys(kKm); }

    // The DN and the type are the certificate's.
    void insertCert(const Certificate* certificate);
    void insertCert(const ByteArray* der);
    void insertCert(const ByteArray& der);
    void insertCert(const QString& path);
    void insertCertAndKey(CertKeyPair* pair);
    void insertCertAndKey(const Certificate* certificate, const RSAPrivateKey* key,
                          const QString& password, const ByteArray* random);
    void insertCertAndKey(const ByteArray* certDer, const ByteArray* encryptedKey);
    void insertCertAndKey(const ByteArray* certDer, const ByteArray* encryptedKey,
                          const QString& password);
    void insertCertAndKey(const ByteArray* certDer, const ByteArray* pkcs8Key,
                          const QString& password, const ByteArray* random);
    void insertCertAndKey(const QString& certPath, const QString& keyPath, const QString& password);

    void insertSignKey(const QString& dn, const RSAPrivateKey* key, const QString& password,
                       const ByteArray* random) {
        insertKey(dn, key, password, random, kSign);
    }
    void insertSignKey(const QString& dn, const ByteArray* encryptedKey) {
        insertKey(dn, encryptedKey, kSign);
    }
    void insertSignKey(const QString& dn, const ByteArray* encryptedKey, const QString& password) {
        insertKey(dn, encryptedKey, password, kSign);
    }
    void insertSignKey(const QString& dn, const ByteArray* pkcs8Key, const QString& password,
                       const ByteArray* random) {
        insertKey(dn, pkcs8Key, password, random, kSign);
    }
    void insertSignKey(const QString& dn, const QString& keyPath, const QString& password) {
        insertKey(dn, keyPath, password, kSign);
    }
    void insertSignKeyRandom(const QString& dn, const ByteArray* random) {
        insertKeyRandom(dn, random, kSign);
    }

    void insertKmKey(const QString& dn, const RSAPrivateKey* key, const QString& password,
                     const ByteArray* random) {
        insertKey(dn, key, password, random, kKm);
    }
    void insertKmKey(const QString& dn, const ByteArray* encryptedKey) {
        insertKey(dn, encryptedKey, kKm);
    }
    void insertKmKey(const QString& dn, const ByteArray* encryptedKey, const QString& password) {
        insertKey(dn, encryptedKey, password, kKm);
    }
    void insertKmKey(const QString& dn, const ByteArray* pkcs8Key, const QString& password,
                     const ByteArray* random) {
        insertKey(dn, pkcs8Key, password, random, kKm);
    }
    void insertKmKey(const QString& dn, const QString& keyPath, const QString& password) {
        insertKey(dn, keyPath, password, kKm);
    }
    void insertKmKeyRandom(const QString& dn, const ByteArray* random) {
        insertKeyRandom(dn, random, kKm);
    }

    Certificate* getSignCert(const QString& dn) { return getCert(dn, kSign); }
    ByteArray* getSignCertData(const QString& dn) { return getCertData(dn, kSign); }
    RSAPrivateKey* getSignPrivateKey(const QString& dn) { return getPrivateKey(dn, kSign); }
    ByteArray* getSignPrivateKeyInfo(const QString& dn) { return getPrivateKeyInfo(dn, kSign); }
    ByteArray* getSignEncryptedPrivateKeyData(const QString& dn) {
        return getEncryptedPrivateKeyData(dn, kSign);
    }
    ByteArray* getSignKeyRandom(const QString& dn) { return getKeyRandom(dn, kSign); }

    Certificate* getKmCert(const QString& dn) { return getCert(dn, kKm); }
    ByteArray* getKmCertData(const QString& dn) { return getCertData(dn, kKm); }
    RSAPrivateKey* getKmPrivateKey(const QString& dn) { return getPrivateKey(dn, kKm); }
    ByteArray* getKmPrivateKeyInfo(const QString& dn) { return getPrivateKeyInfo(dn, kKm); }
    ByteArray* getKmEncryptedPrivateKeyData(const QString& dn) {
        return getEncryptedPrivateKeyData(dn, kKm);
    }
    ByteArray* getKmKeyRandom(const QString& dn) { return getKeyRandom(dn, kKm); }

    QString getSignCertDirPath(const QString& dn) { return getCertDirPath(dn, kSign); }
    QString getSignCertFilePath(const QString& dn) { return getCertFilePath(dn, kSign); }
    QString getSignKeyDirPath(const QString& dn) { return getKeyDirPath(dn, kSign); }
    QString getSignKeyFilePath(const QString& dn) { return getKeyFilePath(dn, kSign); }
    QString getSignKeyPassword(const QString& dn) { return getKeyPassword(dn, kSign); }
    QString getSignPinPassword(const QString& dn) { return getPinPassword(dn, kSign); }

    QString getKmCertDirPath(const QString& dn) { return getCertDirPath(dn, kKm); }
    QString getKmCertFilePath(const QString& dn) { return getCertFilePath(dn, kKm); }
    QString getKmKeyDirPath(const QString& dn) { return getKeyDirPath(dn, kKm); }
    QString getKmKeyFilePath(const QString& dn) { return getKeyFilePath(dn, kKm); }
    QString getKmKeyPassword(const QString& dn) { return getKeyPassword(dn, kKm); }
    QString getKmPinPassword(const QString& dn) { return getPinPassword(dn, kKm); }

    void setSignCertDirPath(const QString& dn, const QString& text) {
        setCertDirPath(dn, text, kSign);
    }
    void setSignCertFilePath(const QString& dn, const QString& text) {
        setCertFilePath(dn, text, kSign);
    }
    void setSignKeyDirPath(const QString& dn, const QString& text) {
        setKeyDirPath(dn, text, kSign);
    }
    void setSignKeyFilePath(const QString& dn, const QString& text) {
        setKeyFilePath(dn, text, kSign);
    }
    void setSignKeyPassword(const QString& dn, const QString& text) {
        setKeyPassword(dn, text, kSign);
    }
    void setSignPinPassword(const QString& dn, const QString& text) {
        setPinPassword(dn, text, kSign);
    }

    void setKmCertDirPath(const QString& dn, const QString& text) { setCertDirPath(dn, text, kKm); }
    void setKmCertFilePath(const QString& dn, const QString& text) {
        setCertFilePath(dn, text, kKm);
    }
    void setKmKeyDirPath(const QString& dn, const QString& text) { setKeyDirPath(dn, text, kKm); }
    void setKmKeyFilePath(const QString& dn, const QString& text) { setKeyFilePath(dn, text, kKm); }
    void setKmKeyPassword(const QString& dn, const QString& text) { setKeyPassword(dn, text, kKm); }
    void setKmPinPassword(const QString& dn, const QString& text) { setPinPassword(dn, text, kKm); }

    // Names the subject of the `getSpecified…` look-ups, which are 1008 before. Those for paths and
    // passwords read its pair of `type`.
    void designateSpecificCert(const QString& dn, CertType type = kSigningCert);

    Certificate* getSpecifiedSignCert() { return getSignCert(dn_); }
    ByteArray* getSpecifiedSignCertData() { return getSignCertData(dn_); }
    RSAPrivateKey* getSpecifiedSignPrivateKey() { return getSignPrivateKey(dn_); }
    ByteArray* getSpecifiedSignPrivateKeyInfo() { return getSignPrivateKeyInfo(dn_); }
    ByteArray* getSpecifiedSignEncryptedPrivateKeyData() {
        return getSignEncryptedPrivateKeyData(dn_);
    }
    ByteArray* getSpecifiedSignKeyRandom() { return getSignKeyRandom(dn_); }

    Certificate* getSpecifiedKmCert() { return getKmCert(dn_); }
    ByteArray* getSpecifiedKmCertData() { return getKmCertData(dn_); }
    RSAPrivateKey* getSpecifiedKmPrivateKey() { return getKmPrivateKey(dn_); }
    ByteArray* getSpecifiedKmPrivateKeyInfo() { return getKmPrivateKeyInfo(dn_); }
    ByteArray* getSpecifiedKmEncryptedPrivateKeyData() { return getKmEncryptedPrivateKeyData(dn_); }
    ByteArray* getSpecifiedKmKeyRandom() { return getKmKeyRandom(dn_); }

    QString getSpecifiedCertDirPath() { return getCertDirPath(dn_, type_); }
    QString getSpecifiedCertFilePath() { return getCertFilePath(dn_, type_); }
    QString getSpecifiedKeyDirPath() { return getKeyDirPath(dn_, type_); }
    QString getSpecifiedKeyFilePath() { return getKeyFilePath(dn_, type_); }
    QString getSpecifiedKeyPassword() { return getKeyPassword(dn_, type_); }
    QString getSpecifiedPinPassword() { return getPinPassword(dn_, type_); }

private:
    using Pairs = std::map<QString, CertKeyPair>;

    static constexpr CertType kSign = kSigningCert;
    static constexpr CertType kKm = kKeyManagementCert;

    Pairs& pairsOf(CertType type) { return type == kSign ? signing_ : keyManagement_; }
    CertKeyPair* getCertKeyPair(const QString& dn, CertType type);
    CertKeyPair* createCertKeyPair(const QString& dn, CertType type);
    CertKeyPair& pairFor(const Certificate& certificate);
    QList<CertKeyPair*> getAllCertAndKeys(CertType type);
    // What `getter` gives for the pair; null without one.
    template <class Getter>
    auto read(const QString& dn, CertType type, Getter getter);

    void insertKey(const QString& dn, const RSAPrivateKey* key, const QString& password,
                   const ByteArray* random, CertType type);
    void insertKey(const QString& dn, const ByteArray* encryptedKey, CertType type);
    void insertKey(const QString& dn, const ByteArray* encryptedKey, const QString& password,
                   CertType type);
    void insertKey(const QString& dn, const ByteArray* pkcs8Key, const QString& password,
                   const ByteArray* random, CertType type);
    void insertKey(const QString& dn, const QString& keyPath, const QString& password,
                   CertType type);
    void insertKeyRandom(const QString& dn, const ByteArray* random, CertType type);

    Certificate* getCert(const QString& dn, CertType type);
    ByteArray* getCertData(const QString& dn, CertType type);
    RSAPrivateKey* getPrivateKey(const QString& dn, CertType type);
    ByteArray* getPrivateKeyInfo(const QString& dn, CertType type);
    ByteArray* getEncryptedPrivateKeyData(const QString& dn, CertType type);
    ByteArray* getKeyRandom(const QString& dn, CertType type);

    QString getCertDirPath(const QString& dn, CertType type);
    QString getCertFilePath(const QString& dn, CertType type);
    QString getKeyDirPath(const QString& dn, CertType type);
    QString getKeyFilePath(const QString& dn, CertType type);
    QString getKeyPassword(const QString& dn, CertType type);
    QString getPinPassword(const QString& dn, CertType type);
    void setCertDirPath(const QString& dn, const QString& text, CertType type);
    void setCertFilePath(const QString& dn, const QString& text, CertType type);
    void setKeyDirPath(const QString& dn, const QString& text, CertType type);
    void setKeyFilePath(const QString& dn, const QString& text, CertType type);
    void setKeyPassword(const QString& dn, const QString& text, CertType type);
    void setPinPassword(const QString& dn, const QString& text, CertType type);

    Pairs signing_;
    Pairs keyManagement_;
    // The designated pair.
    QString dn_;
    CertType type_ = kSign;
};
