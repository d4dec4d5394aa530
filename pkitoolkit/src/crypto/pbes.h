// Private keys under a password: between PKCS #8 PrivateKeyInfo and EncryptedPrivateKeyInfo. It
// writes PBES2 (PBKDF2 with HMAC-SHA1, 1024 iterations, SEED-CBC) unless told otherwise, and also
// knows the two national PBES1 schemes with SEED and the PKCS #12 schemes with triple DES.
//
// After a `decode`, the object encodes with that file's scheme and iteration count.
#pragma once

#include <string>

#include "pkitoolkit/src/export.h"
#include "pkitoolkit/src/log/log_util.h"
#include "pkitoolkit/src/util/algorithm_info.h"
#include "pkitoolkit/src/util/byte_array.h"

class PrivateKey;
class QString;

// A scheme that `PBES` knows. Its digest is always SHA-1, and its mode CBC.
struct _PKCS5_info {
    AlgorithmType type;
    // As `Cipher::getInstance` names it; empty for a scheme that only frames another.
    const char* cipher;
    // Whether a file may name it as its whole algorithm.
    bool supported;
    unsigned keyLength;
    unsigned ivLength;
    bool usesPkcs12Kdf;
};

class PKI_API PBES : public LogUtil {
public:
    PBES();

    static const _PKCS5_info* find_pkcs5_info_by_enum(AlgorithmType type);
    static const _PKCS5_info* find_pkcs5_info_by_oid(const char* oid);
    static const _PKCS5_info* find_pkcs5_info_by_oid(const OssEncOID* oid);

    // The bytes count, so a text is taken in CP949.
    void setPassword(const char* password);
    void setPassword(const ByteArray& password);
    void setPassword(const QString& password);

    void setPBES2(bool on) { pbes2_ = on; }
    bool isPBES2() const { return pbes2_; }
    // 0 stands for 1024.
    void setIterationCount(int count) { iterations_ = count; }
    int getIterationCount() const { return iterations_; }
    // Never used for encryption, which always draws a new salt.
    void setSalt(const ByteArray& salt) { salt_.assign(salt); }
    void getSalt(ByteArray* out) const;
    // An unknown type stands for `kAlgSeedCbc`.
    void setEncryptionAlgorithm(AlgorithmType type);
    // That of the last `decode`; `kAlgNone` after an `encode`.
    AlgorithmType getEncryptionAlgorithm() const { return decodedAlgorithm_; }

    void setPriKey(const ByteArray& privateKeyInfo) { privateKey_.assign(privateKeyInfo); }
    void getPriKey(ByteArray* out) const;
    void getPriKey(PrivateKey* key) const;

    // Writes nothing that `decode` would refuse for its scheme.
    void encode(ByteArray* out);
    void encodeFile(const char* path, bool overwrite);

    // A wrong password is `EncryptionException` 2003 or `InvalidPrivateKeyInfoException` 2009.
    // After any failure the object holds no key.
    void decode(const ByteArray& der);
    void decode(const unsigned char* data, int length);
    void decodeFile(const char* path);
    // Always returns null: `getPriKey` gives the key.
    PrivateKey* decodeFile(const char* path, const char* password);

    // Valid until the next call.
    const char* toString();

private:
    void reset();

    ByteArray password_;
    ByteArray salt_;
    ByteArray privateKey_;
    int iterations_ = 0;
    const _PKCS5_info* scheme_ = nullptr;
    AlgorithmType decodedAlgorithm_ = kAlgNone;
    bool pbes2_ = true;
    std::string text_;
};
