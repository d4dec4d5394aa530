// A certification request (PKCS #10, RFC 2986) without attributes, and the key pair that signs it.
//
// One thread uses an object at a time. Failures are `PKIException`s; a request that cannot be
// encoded is 5001, one that cannot be decoded 5002.
#pragma once

#include <memory>

#include "pkitoolkit/src/asn1/modules/fwd.h"
#include "pkitoolkit/src/export.h"
#include "pkitoolkit/src/log/log_util.h"
#include "pkitoolkit/src/util/algorithm_info.h"
#include "pkitoolkit/src/util/byte_array.h"

class PrivateKey;
class PublicKey;

class PKI_API PKCS10 : public LogUtil {
public:
    PKCS10();
    PKCS10(const PKCS10&) = delete;
    PKCS10& operator=(const PKCS10&) = delete;
    ~PKCS10() override;

    void setVersion(unsigned int version);
    // As `Util::createName` reads it.
    void setSubjectName(const char* dn);
    void setSignatureAlgorithm(AlgorithmType type);
    // Needs the signature algorithm, but always makes an RSA pair of 1024 bits. The argument is not
    // read: for another size, use `setKeyPair`.
    void makeKeyPair(int);
    // Copies an RSA or ECDSA pair. Keys that do not belong together are 1009.
    void setKeyPair(PrivateKey* priKey, PublicKey* pubKey);

    // Each call signs anew.
    void encode(ByteArray* out);
    void encodeFile(const char* path, bool overwrite);

    // A failure leaves the request as it was.
    void decode(const ByteArray* in);
    void decodeFile(const char* path);
    // For RSA requests only.
    [[nodiscard]] bool VerifySignature() const;

    // What these return belongs to the object, and is valid until that value changes.
    unsigned int getVersion() const;
    const char* getSubjectPubKeyAlgorithm();
    const unsigned char* getSubjectPubKey(int& length) const;
    const char* getSignatureAlgorithm();
    const unsigned char* getSignature(int& length) const;
    ByteArray* getPrivateKey() { return &privateKeyDer_; }
    ByteArray* getPublicKey() { return &publicKeyDer_; }

private:
    template <class Private, class Public>
    void convKeyPair(const PrivateKey& priKey, PublicKey& pubKey);
    void setSignature(const ByteArray& toBeSigned);

    AlgorithmType signatureAlgorithmType_ = kAlgNone;
    std::unique_ptr<QMPKI::CertificationRequest> request_;
    ByteArray privateKeyDer_;
    ByteArray publicKeyDer_;
    std::unique_ptr<PrivateKey> signingKey_;
    std::unique_ptr<PublicKey> verifyKey_;
    ByteArray keyAlgorithmText_;
    ByteArray signatureAlgorithmText_;
};
