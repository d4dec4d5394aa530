// A certificate with its RSA private key, which it may hold decrypted, as the content of a key
// file, or both. Whatever is handed in is copied. Every failure is a plain `PKIException`: 1008 for
// a missing argument (an empty path, a null password), 1007 for missing content.
#pragma once

#include <QString>
#include <optional>

#include "pkitoolkit/src/crypto/rsa_keys.h"
#include "pkitoolkit/src/util/qt_text.h"
#include "pkitoolkit/src/x509/certificate.h"

class PKI_API CertKeyPair {
public:
    void clear() { *this = CertKeyPair(); }

    void setCert(const QMPKI::X509Certificate* certificate);
    void setCert(const ByteArray* der);
    void setCert(const QString& path);

    // Stores the key file's content, to be decrypted by `getKey`. A key decrypted earlier stays.
    void setKey(const ByteArray* encryptedKey);
    void setKey(const QString& path);
    // These store the decrypted key and the password. A random value in the key goes before
    // `random`, which may be null.
    void setKey(const RSAPrivateKey* key, const QString& password, const ByteArray* random);
    void setKey(const ByteArray* pkcs8Key, const QString& password, const ByteArray* random);
    void setKey(const ByteArray* encryptedKey, const QString& password);
    void setKey(const QString& path, const QString& password);

    // `setCert`, then `setKey`. With a different certificate neither form of the earlier key
    // stays. When only the key is refused, the new certificate stands beside the earlier key.
    void setCertAndKey(const ByteArray* certDer, const ByteArray* encryptedKey);
    void setCertAndKey(const QMPKI::X509Certificate* certificate, const RSAPrivateKey* key,
                       const QString& password, const ByteArray* random);
    void setCertAndKey(const ByteArray* certDer, const ByteArray* encryptedKey,
                       const QString& password);
    void setCertAndKey(const ByteArray* certDer, const ByteArray* pkcs8Key, const QString& password,
                       const ByteArray* random);
    void setCertAndKey(const QString& certPath, const QString& keyPath, const QString& password);

    // These stay the pair's, and are null when it has none. `getKey` decrypts when it can.
    QMPKI::X509Certificate* getCert() { return certificate_ ? &*certificate_ : nullptr; }
    RSAPrivateKey* getKey();
    ByteArray* getRandom() { return random_ ? &*random_ : nullptr; }

    // The caller deletes these.
    [[nodiscard]] ByteArray* getCertData() const;
    [[nodiscard]] ByteArray* getKeyInfo();
    [[nodiscard]] ByteArray* getEncryptedKeyData();

    void setRandom(const ByteArray* random);
    void setPassword(const QString& password);
    QString getPassword() const { return password_.text(); }
    void setPinPassword(const QString& pin);
    QString getPinPassword() const { return pin_.text(); }

    // A file path also sets its folder.
    void setCertFilePath(const QString& path);
    void setKeyFilePath(const QString& path);
    // These store the absolute path of the folder that contains `path`.
    void setCertDirPath(const QString& path);
    void setKeyDirPath(const QString& path);
    QString getCertFilePath() const { return certFile_; }
    QString getKeyFilePath() const { return keyFile_; }
    QString getCertDirPath() const { return certFolder_; }
    QString getKeyDirPath() const { return keyFolder_; }

    // Writes the certificate and the decrypted key, encrypted anew: both files or neither.
    void save(const QString& certPath, const QString& keyPath);
    void save(const QString& certPath, const QString& keyPath, const QString& password);

private:
    enum class KeyForm { Encrypted, Decrypted };

    template <class SetCert, class SetKey>
    void replaceBoth(KeyForm form, SetCert setCertificate, SetKey setNewKey);
    RSAPrivateKey& requiredKey();

    QString certFolder_;
    QString certFile_;
    QString keyFolder_;
    QString keyFile_;
    std::optional<QMPKI::X509Certificate> certificate_;
    std::optional<ByteArray> encryptedKey_;
    std::optional<RSAPrivateKey> key_;
    std::optional<ByteArray> random_;
    pkitoolkit::SecretText password_;
    pkitoolkit::SecretText pin_;
    // From when `setCertAndKey` replaces the certificate until one such call has set a key.
    bool keyIsOfEarlierCertificate_ = false;
};
