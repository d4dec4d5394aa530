// PKCS #12 files (RFC 7292) with triple DES for keys, 40-bit RC2 for certificates and a SHA-1 MAC.
//
// One thread uses an object at a time. Failures are `PKIException`s; a wrong password is 5504.
// OpenSSL has a type of the same name: keep the two out of one source file.
#pragma once

#include <memory>

#include "pkitoolkit/src/crypto/key_derivation.h"
#include "pkitoolkit/src/export.h"
#include "pkitoolkit/src/log/log_util.h"
#include "pkitoolkit/src/util/byte_array.h"

class PKCS12_Impl;
template <typename T>
class QList;

enum PKCS12_KEYUSAGE : int { kUsageOther = 0, kUsageSigning = 1, kUsageKeyManagement = 2 };
enum PKCS12_CERTBAG_CMS_TYPE : int { kCertBagsPlain = 1, kCertBagsEncrypted = 2 };

namespace pkitoolkit {

inline constexpr int kPfxEncodingFailed = 5501;
inline constexpr int kPfxDecodingFailed = 5502;
inline constexpr int kWrongPfxPassword = 5504;

}  // namespace pkitoolkit

class PKI_API PKCS12 : public LogUtil {
public:
    PKCS12();
    PKCS12(const PKCS12&) = delete;
    PKCS12& operator=(const PKCS12&) = delete;
    ~PKCS12() override;

    // Forgets all that was added or read.
    void Initialize();

    // See `pkitoolkit::pkcs12Kdf`.
    static void p12_kdf(PKCS12_KDF_ID id, int bits, const unsigned char* password,
                        int passwordLength, const unsigned char* salt, int saltLength,
                        int iterations, ByteArray* out);

    void setVersion(unsigned int version);
    // At most 31 bytes. Set it before the first shrouded key is added.
    void setPassword(const char* password);
    // Without it the file has no MAC.
    void setMacData();
    void setMacIteration(int iterations);

    // A PrivateKeyInfo, which goes into the file in the clear.
    void setKeyBag(const char* path, PKCS12_KEYUSAGE usage);
    void setKeyBag(const unsigned char* data, int length, PKCS12_KEYUSAGE usage);
    // An EncryptedPrivateKeyInfo under `password`, which goes in under the file's password.
    void setShroudedKeyBag(const char* path, PKCS12_KEYUSAGE usage, const char* password);
    void setShroudedKeyBag(const unsigned char* data, int length, PKCS12_KEYUSAGE usage,
                           const char* password);
    void setCertBag(const char* path, PKCS12_KEYUSAGE usage);
    void setCertBag(const unsigned char* data, int length, PKCS12_KEYUSAGE usage);

    void encode(PKCS12_CERTBAG_CMS_TYPE type, ByteArray* out) const;
    void encodeFile(PKCS12_CERTBAG_CMS_TYPE type, const char* path) const;

    // The bags join those that were read before. False for a file without an authenticated safe.
    bool decode(const ByteArray* pfx, const char* password);
    bool decodeFile(const char* path, const char* password);
    // These two go on to write every key and certificate into `folder`, all of them or none.
    bool decode(const ByteArray* pfx, const char* password, const char* folder, bool plainKeys);
    bool decodeFile(const char* path, const char* password, const char* folder, bool plainKeys);

    // These append the items to `out` and also write them into `folder` (null: the working folder),
    // replacing "signPri.key", "kmCert.der" and their like. A key that is not plain is under the
    // file's password. CA certificates are written, but not appended.
    void getKeyBag(bool encrypt, QList<ByteArray>* out, const char* folder) const;
    void getPKCS8ShroudedKeyBag(bool decrypt, QList<ByteArray>* out, const char* folder) const;
    void getCertBag(QList<ByteArray>* out, const char* folder) const;

    // The last of its kind, or null. The caller deletes it. Keys are under the file's password.
    [[nodiscard]] ByteArray* getSignKey() const;
    [[nodiscard]] ByteArray* getKmKey() const;
    [[nodiscard]] ByteArray* getSignCert() const;
    [[nodiscard]] ByteArray* getKmCert() const;

    // Of the file that was read last. Without a MAC they give null or -1.
    unsigned int getVersion() const;
    // The contents octets of the identifier.
    const char* getMacDigestAlgorithmID() const;
    const char* getMacDigestData(int& length) const;
    const char* getMacSalt(int& length) const;
    int getMacIteration() const;

private:
    std::unique_ptr<PKCS12_Impl> impl_;
};
