/*
 * Keeps a certificate and its private key together and converts between the forms they arrive in.
 * Setters narrow step by step: a path is read to bytes, bytes are decoded or decrypted, and the
 * resulting object is stored, with file paths recorded last. A key may sit undecrypted in
 * encryptedKey_ until getKey opens it with password_ and stores it in key_. replaceBoth guards
 * against a key of one certificate staying beside another, and save writes both parts out under
 * the current password.
 */
#include "pkitoolkit/src/crypto/cert_key_pair.h"

#include <QFileInfo>

#include "pkitoolkit/src/crypto/key_file.h"
#include "pkitoolkit/src/crypto/pair_arguments.h"
#include "pkitoolkit/src/crypto/pbes.h"
#include "pkitoolkit/src/util/file_util.h"

using namespace pkitoolkit;
using QMPKI::X509Certificate;

namespace {

// Applies to save only; getEncryptedKeyData leaves the count to the defaults of PBES.
constexpr int kSavedIterations = 1024;

void requireContent(bool present, const std::string& message) {
    if (!present) {
        throw QMPKI::PKIException(kValueNotSet, message);
    }
}

ByteArray contentOf(const QString& path) {
    return failingPlainly([&] { return FileUtil::loadOfPair(toPathText(path).c_str()); });
}

RSAPrivateKey decrypted(const ByteArray& keyFile, const ByteArray& password) {
    return failingPlainly([&] { return openKeyFile<RSAPrivateKey>(keyFile, password); });
}

// Takes the scheme by value because it sets the password and key on it, so the caller's object
// never holds them. der first carries the plain key and is then overwritten with the encrypted
// result.
ByteArray encrypted(PBES scheme, const RSAPrivateKey& key, const ByteArray& password) {
    ByteArray der;
    key.encode(&der);
    scheme.setPassword(password);
    scheme.setPBES2(true);
    scheme.setPriKey(der);
    scheme.encode(&der);
    return der;
}

ByteArray encodingOf(const X509Certificate& certificate) {
    ByteArray der;
    failingPlainly([&] { certificate.getEncoded(&der); });
    return der;
}

// Backslashes are turned first so that the drive test and Qt see one separator. On Linux,
// C:\certs\a.der becomes C:/certs/a.der; the C: is set aside, /certs/a.der gives /certs, and the
// result is C:/certs. Without the split, Qt would take the path as relative and put the current
// directory in front.
QString folderContaining(QString path) {
    path.replace(u'\\', u'/');
    // A drive letter makes a path absolute, which Qt only knows on Windows.
    const bool onDrive = path.size() > 2 && path[1] == u':' && path[2] == u'/';
    return onDrive ? path.left(2) + QFileInfo(path.mid(2)).absolutePath()
                   : QFileInfo(path).absolutePath();
}

}  // namespace

void CertKeyPair::setCert(const X509Certificate* certificate) {
    requireArguments(certificate);
    certificate_ = failingPlainly([&] { return X509Certificate(certificate); });
}

// Decodes into a local object, so refused DER leaves the present certificate in place.
void CertKeyPair::setCert(const ByteArray* der) {
    requireArguments(der);
    X509Certificate certificate;
    failingPlainly([&] { certificate.decode(*der); });
    certificate_ = certificate;
}

// The path is recorded only once the certificate has been accepted.
void CertKeyPair::setCert(const QString& path) {
    requireArguments(!path.isEmpty());
    const ByteArray der = contentOf(path);
    setCert(&der);
    setCertFilePath(path);
}

void CertKeyPair::setKey(const ByteArray* encryptedKey) {
    requireArguments(encryptedKey);
    encryptedKey_.emplace(*encryptedKey);
}

// The file is read before emplace drops the earlier content, so an unreadable file changes
// nothing.
void CertKeyPair::setKey(const QString& path) {
    requireArguments(!path.isEmpty());
    encryptedKey_.emplace(contentOf(path));
    setKeyFilePath(path);
}

void CertKeyPair::setKey(const RSAPrivateKey* key, const QString& password,
                         const ByteArray* random) {
    requireArguments(key, !password.isNull());
    // Copied first, since `key` may be the pair's own.
    const RSAPrivateKey copy = failingPlainly([&] { return RSAPrivateKey(key); });
    key_.emplace(copy);
    password_.assign(password);
    ByteArray carried;
    copy.getRandom(&carried);
    if (!carried.isEmpty()) {
        setRandom(&carried);
    } else if (random != nullptr) {
        setRandom(random);
    }
}

// For a key that is not encrypted. The third argument is what selects this overload: without it,
// even when it would be nullptr, the same bytes are treated as an encrypted key file.
void CertKeyPair::setKey(const ByteArray* pkcs8Key, const QString& password,
                         const ByteArray* random) {
    requireArguments(pkcs8Key, !password.isNull());
    RSAPrivateKey key;
    failingPlainly([&] { key.decode(*pkcs8Key); });
    setKey(&key, password, random);
}

// Decrypts before it stores, so a wrong password leaves the pair as it was. Only the decrypted key
// is kept; encryptedKey_ is not touched.
void CertKeyPair::setKey(const ByteArray* encryptedKey, const QString& password) {
    requireArguments(encryptedKey, !password.isNull());
    const RSAPrivateKey key = decrypted(*encryptedKey, toNarrow(password));
    setKey(&key, password, nullptr);
}

void CertKeyPair::setKey(const QString& path, const QString& password) {
    requireArguments(!path.isEmpty(), !password.isNull());
    const ByteArray keyFile = contentOf(path);
    setKey(&keyFile, password);
    setKeyFilePath(path);
}

// form names the form that setNewKey stores; the other one is dropped if it belongs to an earlier
// certificate. Both setters may throw, and the flag is what carries an unfinished replacement over
// to the next call.
template <class SetCert, class SetKey>
void CertKeyPair::replaceBoth(KeyForm form, SetCert setCertificate, SetKey setNewKey) {
    // Encoded before setCertificate overwrites it; the comparison is by content, so setting an
    // equal certificate again drops nothing.
    const auto earlier = certificate_ ? std::optional(encodingOf(*certificate_)) : std::nullopt;
    setCertificate();
    // Only ever raises the flag. Suppose certificate B replaces A and the key is then refused: a
    // retry with B finds equal certificates here, yet the flag from the first try still gets the
    // old key of A removed.
    if (earlier && *earlier != encodingOf(certificate_.value())) {
        keyIsOfEarlierCertificate_ = true;
    }
    // If this throws, the flag stays set and no key is dropped.
    setNewKey();
    if (!std::exchange(keyIsOfEarlierCertificate_, false)) {
        return;
    }
    if (form == KeyForm::Encrypted) {
        key_.reset();
    } else {
        encryptedKey_.reset();
    }
}

void CertKeyPair::setCertAndKey(const ByteArray* certDer, const ByteArray* encryptedKey) {
    // Both arguments are checked before the first setter runs, so a missing key cannot leave the
    // certificate replaced on its own. The overloads below do the same.
    requireArguments(certDer, encryptedKey);
    const auto setsCert = [&] { setCert(certDer); };
    const auto setsKey = [&] { setKey(encryptedKey); };
    replaceBoth(KeyForm::Encrypted, setsCert, setsKey);
}

void CertKeyPair::setCertAndKey(const X509Certificate* certificate, const RSAPrivateKey* key,
                                const QString& password, const ByteArray* random) {
    requireArguments(certificate, key, !password.isNull());
    replaceBoth(
        KeyForm::Decrypted, [&] { setCert(certificate); }, [&] { setKey(key, password, random); });
}

void CertKeyPair::setCertAndKey(const ByteArray* certDer, const ByteArray* encryptedKey,
                                const QString& password) {
    requireArguments(certDer, encryptedKey, !password.isNull());
    replaceBoth(
        KeyForm::Decrypted, [&] { setCert(certDer); }, [&] { setKey(encryptedKey, password); });
}

void CertKeyPair::setCertAndKey(const ByteArray* certDer, const ByteArray* pkcs8Key,
                                const QString& password, const ByteArray* random) {
    requireArguments(certDer, pkcs8Key, !password.isNull());
    replaceBoth(
        KeyForm::Decrypted, [&] { setCert(certDer); }, [&] { setKey(pkcs8Key, password, random); });
}

void CertKeyPair::setCertAndKey(const QString& certPath, const QString& keyPath,
                                const QString& password) {
    requireArguments(!certPath.isEmpty(), !keyPath.isEmpty(), !password.isNull());
    const auto setsCert = [&] { setCert(certPath); };
    const auto setsKey = [&] { setKey(keyPath, password); };
    replaceBoth(KeyForm::Decrypted, setsCert, setsKey);
}

// Decrypts at most once, as long as the key stays set. Goes through setKey so that a random value
// inside the key is picked up too. Content stored after a key was decrypted is not looked at, and
// without a password the result is null, not a failure.
RSAPrivateKey* CertKeyPair::getKey() {
    if (!key_ && encryptedKey_ && !password_.isEmpty()) {
        const RSAPrivateKey key = decrypted(*encryptedKey_, password_.bytes());
        setKey(&key, password_.text(), nullptr);
    }
    return key_ ? &*key_ : nullptr;
}

RSAPrivateKey& CertKeyPair::requiredKey() {
    RSAPrivateKey* key = getKey();
    requireContent(key != nullptr, "설정된 개인키 값이 없습니다."_ko);
    return *key;
}

ByteArray* CertKeyPair::getCertData() const {
    requireContent(certificate_.has_value(), "설정된 인증서/키 쌍이 없습니다."_ko);
    return new ByteArray(encodingOf(*certificate_));
}

ByteArray* CertKeyPair::getKeyInfo() {
    ByteArray der;
    failingPlainly([&] { requiredKey().encode(&der); });
    return new ByteArray(der);
}

// Stored content is returned as it came, so it opens with the password it was made with, even if
// setPassword has been called since. Otherwise the decrypted key is encrypted under the current
// password.
ByteArray* CertKeyPair::getEncryptedKeyData() {
    if (encryptedKey_) {
        return new ByteArray(*encryptedKey_);
    }
    const RSAPrivateKey& key = requiredKey();
    requireContent(!password_.isEmpty(), "설정된 키 암호가 없습니다."_ko);
    return new ByteArray(failingPlainly([&] { return encrypted(PBES(), key, password_.bytes()); }));
}

void CertKeyPair::setRandom(const ByteArray* random) {
    requireArguments(random);
    // emplace destroys the held value before it copies, so passing the pair's own random value
    // back would read a dead object.
    if (random != getRandom()) {
        random_.emplace(*random);
    }
}

// Takes effect at the next decryption or encryption; the key forms already held are not changed.
void CertKeyPair::setPassword(const QString& password) {
    requireArguments(!password.isNull());
    password_.assign(password);
}

void CertKeyPair::setPinPassword(const QString& pin) {
    requireArguments(!pin.isNull());
    pin_.assign(pin);
}

void CertKeyPair::setCertFilePath(const QString& path) {
    // Goes first because it refuses an empty path, which leaves certFile_ as it was.
    setCertDirPath(path);
    certFile_ = path;
}

void CertKeyPair::setKeyFilePath(const QString& path) {
    setKeyDirPath(path);
    keyFile_ = path;
}

void CertKeyPair::setCertDirPath(const QString& path) {
    requireArguments(!path.isEmpty());
    // The last part of the path is dropped even when it names a folder: /a/b stores /a, while
    // /a/b/ stores /a/b.
    certFolder_ = folderContaining(path);
}

void CertKeyPair::setKeyDirPath(const QString& path) {
    requireArguments(!path.isEmpty());
    keyFolder_ = folderContaining(path);
}

void CertKeyPair::save(const QString& certPath, const QString& keyPath) {
    requireArguments(!certPath.isEmpty(), !keyPath.isEmpty());
    // Asks for key_ itself and does not decrypt, so a pair that holds only encrypted content must
    // go through getKey first.
    requireContent(certificate_ && key_, "설정된 인증서/키 쌍이 없습니다."_ko);
    requireContent(!password_.isNull(), "설정된 키 암호가 없습니다."_ko);
    failingPlainly([&] {
        ByteArray certificate;
        certificate_->encode(&certificate);
        PBES scheme;
        scheme.setEncryptionAlgorithm(kAlgSeedCbcWithSha1);
        scheme.setIterationCount(kSavedIterations);
        // The key is encrypted while the arguments are built, so a failure there comes before any
        // file is written.
        FileUtil::saveTogether(
            {{toPathText(certPath), certificate},
             {toPathText(keyPath), encrypted(scheme, *key_, password_.bytes())}});
    });
    // Recorded after both files are written, so a failed save keeps the earlier paths.
    setCertFilePath(certPath);
    setKeyFilePath(keyPath);
}

void CertKeyPair::save(const QString& certPath, const QString& keyPath, const QString& password) {
    requireArguments(!certPath.isEmpty(), !keyPath.isEmpty());
    // The new password stays set even if the save then fails.
    setPassword(password);
    save(certPath, keyPath);
}
