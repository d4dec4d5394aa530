// The base of the signature engines, and their factory. Call `initSign` or `initVerify`, then
// `update`, then `sign` or `verify`. The engine does not own the keys. A step that was left out is
// `InitializationException` 2007, and so is a signing that the cryptographic module refuses.
#pragma once

#include <memory>

#include "pkitoolkit/src/crypto/message_digest.h"

class PrivateKey;
class PublicKey;

enum SIGNATURE_OP_MODE : int { kSignatureNoPadding = 0, kSignaturePkcs15 = 1, kSignaturePss = 2 };

class PKI_API Signature : public LogUtil {
public:
    // The caller deletes what a factory returns.

    // "Algorithm/Hash/Padding", such as "RSA/SHA256/PKCS15", "RSA/SHA256/PSS" or "ECDSA/SHA256/".
    // A plain `PKIException`: 1009 for a bad text, 2005 for the algorithm, 2007 for the hash.
    [[nodiscard]] static Signature* getInstance(const char* name);
    [[nodiscard]] static Signature* getInstance(const QString& name);
    // RSASSA-PSS always means SHA-256. An unknown identifier is `NoSuchAlgorithmException` 2005.
    [[nodiscard]] static Signature* getInstanceByOID(const OssEncOID* oid);
    [[nodiscard]] static Signature* getInstanceByOID(const char* dottedOid);
    // For the certificate's signature algorithm; an unknown one is 2005, and null is 1007.
    [[nodiscard]] static Signature* getInstance(const QMPKI::X509Certificate* certificate);
    static void _Initialize();
    static void _Finalize();

    Signature(const Signature&) = delete;
    Signature& operator=(const Signature&) = delete;

    // A new object of the same class, not set up.
    [[nodiscard]] virtual Signature* clone() const = 0;

    // With `dataIsDigest`, `update` takes the finished digest.
    virtual void initSign(PrivateKey* privateKey, PublicKey* publicKey, bool dataIsDigest = false);
    virtual void initVerify(PublicKey* publicKey, bool dataIsDigest = false);
    // Replaces the data; it does not append.
    virtual void update(const ByteArray& data);
    virtual void update(const unsigned char* data, int length);
    // Uses SHA-256 when no digest is set.
    virtual void sign(ByteArray* out) = 0;
    // False also for a key of another kind.
    [[nodiscard]] virtual bool verify(const ByteArray* signature) = 0;
    [[nodiscard]] virtual bool verify(const unsigned char* signature, int length);

    // "RSA" or "ECDSA".
    const char* getAlgorithm() const { return name_; }
    MessageDigest* getMessageDigest() const { return digest_.get(); }
    // The engine then owns `digest`.
    void setMessageDigest(MessageDigest* digest);
    // Anything but a digest type is `NoSuchAlgorithmException` 2005.
    void setMessageDigestAlgorithm(AlgorithmType type);
    void setSignatureOpMode(SIGNATURE_OP_MODE mode) { mode_ = mode; }

protected:
    using Site = pkitoolkit::Site;

    Signature(const char* className, const char* name, SIGNATURE_OP_MODE mode);

    void requireData(Site site = Site::current()) const;
    void requirePrivateKey(const PrivateKey* key, Site site = Site::current()) const;
    void requirePublicKey(const PublicKey* key, Site site = Site::current()) const;
    void requireOutput(const ByteArray* out, Site site = Site::current()) const;
    // The cryptographic module's number of the digest.
    unsigned hashIdForSigning();
    unsigned hashIdForVerifying(Site site = Site::current()) const;
    void clearData();

    SIGNATURE_OP_MODE mode_;
    PrivateKey* privateKey_ = nullptr;
    PublicKey* publicKey_ = nullptr;
    ByteArray data_;
    bool dataIsDigest_ = false;

private:
    void require(bool condition, const std::string& message, Site site) const;

    const char* name_;
    std::unique_ptr<MessageDigest> digest_;
};
