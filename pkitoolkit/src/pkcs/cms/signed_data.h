// CMS SignedData (RFC 5652, section 5) with RSA signatures: building, reading and verifying.
//
// One thread uses an object at a time. Failures are plain `PKIException`s, told apart by their code
// (codes.h); only a message that cannot be decoded or encoded is `ASN1DecodingException` 2001. The
// forms that take a path read the whole file. Indexes count from 0.
#pragma once

#include <cstdint>
#include <memory>

#include "pkitoolkit/src/export.h"
#include "pkitoolkit/src/log/log_util.h"
#include "pkitoolkit/src/util/algorithm_info.h"
#include "pkitoolkit/src/util/byte_array.h"

class CMSSD_impl;

// What becomes of a certificate that the message carries already.
enum SAME_CERT_CHECK_TYPE : int {
    kSameCertAdded = 0,
    // With 1009.
    kSameCertRefused = 1,
    kSameCertSkipped = 2,
};

namespace QMPKI {

class X509Certificate;

class PKI_API CMSSignedData : public LogUtil {
public:
    CMSSignedData();
    CMSSignedData(const CMSSignedData&) = delete;
    CMSSignedData& operator=(const CMSSignedData&) = delete;
    ~CMSSignedData() override;

    // Empties the message, certificates included. Signers, attributes, content and settings stay.
    void clear();

    // Without it, `sign` writes the bare SignedData.
    void setMakeContentInfoType(bool on);
    // A null `contentType`, like id-data, keeps the type; any other brings signed attributes.
    void setContent(const ByteArray& content, const char* contentType, bool attach);
    void setContent(const char* path, const char* contentType, bool attach);
    // The first `size` bytes of a file, read in chunks for the digest and never held: such a
    // message is written with `signAround`. The file must not change until then.
    void setContentOfFile(const char* path, uint64_t size, const char* contentType, bool attach);
    // Without either, the digest is that of the first signer's certificate.
    void setDigestAlgorithm(AlgorithmType type);
    void setSignatureAlgorithm(AlgorithmType type);

    // Adds a signer. The key is an EncryptedPrivateKeyInfo, and is first looked at by `sign`.
    void setSignerCertNKey(const ByteArray& certificate, const ByteArray& encryptedKey,
                           const char* password, SAME_CERT_CHECK_TYPE check);
    void setSignerCertNKey(const char* certPath, const char* keyPath, const char* password,
                           SAME_CERT_CHECK_TYPE check);
    // For the signers that are added afterwards; on at first.
    void setIncludeSignerCert(bool on);
    // On names signers by their subject key identifier, not by issuer and serial number.
    void setSignerIdentifierMode(bool on);

    // Adds the signingTime attribute. `localSeconds` counts from 1970 in local time; null keeps the
    // value, which is at first the time of signing.
    void setSigningTime(const long long* localSeconds);
    // `value` is the DER of one value. Attributes apply to every signer.
    void addSignedAttribute(const char* typeOid, const ByteArray& value);
    void addUnsignedAttribute(const char* typeOid, const ByteArray& value);
    void addTimeStampToken(const ByteArray& token);

    void setCertificate(const ByteArray& certificate, SAME_CERT_CHECK_TYPE check);
    void setCertificate(const char* path, SAME_CERT_CHECK_TYPE check);
    void setCertificate(X509Certificate* certificate, SAME_CERT_CHECK_TYPE check);
    // Adds the certificate's issuer and root, as far as the CA list has them.
    void addAllCACertificate(X509Certificate* certificate, SAME_CERT_CHECK_TYPE check);
    void setCRL(const ByteArray& crl);
    void setCRL(const char* path);

    // For a key that is held elsewhere: add the one signer with an empty key, sign what
    // `getTobeSigned` gives (with `hash`, its bare digest), and pass the result to `setSignature`.
    void getTobeSigned(bool hash, ByteArray* out);
    void setSignature(const ByteArray& signature);
    // Each call adds every signer again. To add to a decoded message, load its content first with
    // `getContent` or `verify`.
    void sign(ByteArray* out);
    // As `sign`, with the DER before the content and after it: the message is `head`, the
    // content's bytes and `tail`.
    void signAround(ByteArray* head, ByteArray* tail);

    // Bare or inside a ContentInfo, in DER or BER.
    void decode(const ByteArray& der);
    void decodeFile(const char* path);
    // The content is the `size` bytes of the file from `offset`, which are read for each digest
    // and must not change meanwhile: they stand in for the empty eContent that `der` carries, or
    // are the detached content of a message that carries none, which `verify` then checks when it
    // is given no content.
    void decode(const ByteArray& der, const char* contentPath, uint64_t offset, uint64_t size);
    // The same, where the `size` bytes from `offset` are the segments of a constructed OCTET STRING
    // of indefinite length (X.690, 8.7.3), primitive definite-length OCTET STRINGs one after the
    // other, whose contents make the content.
    void decodeOverSegments(const ByteArray& der, const char* contentPath, uint64_t offset,
                            uint64_t size);
    // `content` is the detached content of a message that carries none, which `verify` then checks
    // when it is given no content. Given once, it is not compared anew for each signer.
    void decode(const ByteArray& der, const ByteArray& content);
    // Checks one signature, and nothing about the certificate. What the message carries wins over
    // the first two arguments. A wrong signature gives false, a wrong message digest is 4027.
    [[nodiscard]] bool verify(const ByteArray& content, const ByteArray& signerCertificate,
                              int signer);

    // A text is valid until the next one is asked for, and null when empty. An output stays as it
    // was when the message has no content, no certificates or no CRLs.

    int getCMSVersion() const;
    const char* getContentType();
    void getContent(ByteArray* out);
    int getCertificateCount() const;
    void getCertificate(ByteArray* out, int index) const;
    int getCRLCount() const;
    void getCRL(ByteArray* out, int index) const;

    int getSignerInfoCount() const;
    int getSignerInfoVersion(int signer) const;
    const char* getDigestAlgorithmOID(int signer);
    const char* getSignatureAlgorithm(int signer);
    void getSignerInfoSignature(ByteArray* out, int signer) const;
    // Each is 1009 for a signer who is named in the other way.
    void getSignerInfoSKI(ByteArray* out, int signer) const;
    void getSignerInfoIAS(ByteArray* issuerDN, ByteArray* serial, int signer) const;
    // `out` stays as it was when the message does not carry the certificate.
    void getSignerCertificate(ByteArray* out, int signer) const;
    const char* getSignerDN(int signer);
    // "yyyy-MM-dd HH:mm:ss" in local time.
    const char* getSigningTime(int signer);

    // Types are dotted texts, values DER.
    int getSignedAttributeCount(int signer) const;
    void getSignedAttribute(ByteArray* type, ByteArray* value, int valueIndex, int attributeIndex,
                            int signer) const;
    void getSignedAttribute(ByteArray* value, const ByteArray& typeOid, int valueIndex,
                            int signer) const;
    int getUnsignedAttributeCount(int signer) const;
    void getUnsignedAttribute(ByteArray* type, ByteArray* value, int valueIndex, int attributeIndex,
                              int signer) const;
    void getUnsignedAttribute(ByteArray* value, const ByteArray& typeOid, int valueIndex,
                              int signer) const;
    void getTimeStampToken(ByteArray* out, int valueIndex, int signer) const;

private:
    const char* keep(std::string_view text);

    std::unique_ptr<CMSSD_impl> impl_;
    bool makeContentInfo_ = false;
    ByteArray text_;
};

}  // namespace QMPKI
