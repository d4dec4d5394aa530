// CMS EnvelopedData (RFC 5652, section 6) with RSA key transport, and SEED or triple DES in CBC.
//
// To send: `setContent` and `addRecipientByCert` in either order, then `envelop`. To receive:
// `decode`, `setRecipientIdentifier`, `getContent`. Nothing authenticates the content.
//
// One thread uses an object at a time. Failures are `PKIException`s, told apart by their code
// (codes.h). The forms that take a path read the whole file.
#pragma once

#include <cstdint>
#include <memory>

#include "pkitoolkit/src/export.h"
#include "pkitoolkit/src/log/log_util.h"
#include "pkitoolkit/src/util/algorithm_info.h"
#include "pkitoolkit/src/util/byte_array.h"

class CMSEV_impl;

class PKI_API CMSEnvelopedData : public LogUtil {
public:
    // Recipients are written for key transport whatever the mode is.
    enum RecipientInfoMode : int { kKeyTransport, kKeyAgreement, kKeyEncryptionKey, kPassword };

    CMSEnvelopedData();
    CMSEnvelopedData(const CMSEnvelopedData&) = delete;
    CMSEnvelopedData& operator=(const CMSEnvelopedData&) = delete;
    ~CMSEnvelopedData() override;

    // Resets all but `setMakeContentInfoType`.
    void clear();

    // Without it, `envelop` writes the bare EnvelopedData.
    void setMakeContentInfoType(bool on);
    // SEED at first. Choose it, and then the key, before the content and the recipients.
    void setContentEncryptionAlgorithm(AlgorithmType type);
    // Without this they are drawn at random.
    void setContentEncryptionKeyAndIV(const ByteArray& key, const ByteArray& iv);
    void getContentEncryptionKey(ByteArray* key, ByteArray* iv) const;

    void setRecipientInfoMode(int mode);
    // On names recipients by their subject key identifier, not by issuer and serial number.
    void setRecipientIdentifierMode(bool on);
    // These two belong to key agreement, and so change nothing in the message.
    void setKeyAgreeRecipientIdentifier(bool on);
    void setOriginatorIdentifierOrKeyMode(int mode);
    // Only in the mode `kKeyAgreement`.
    void setOriginatorCert(const ByteArray& cert);
    void setOriginatorCert(const char* path);
    void setOriginatorCRL(const ByteArray& crl);
    void setOriginatorCRL(const char* path);

    // Encrypts at once. A null `contentType`, like id-data, keeps the type.
    void setContent(const ByteArray& content, const char* contentType, bool includeEncrypted);
    void setContent(const char* path, const char* contentType, bool includeEncrypted);
    void addRecipientByCert(const ByteArray& cert);
    void addRecipientByCert(const char* path);
    void envelop(ByteArray* out);
    // For a content that is read from its file in chunks and never held: the message is `head`, the
    // ciphertext and `tail`, where the ciphertext is the `contentSize` bytes of the content
    // encrypted in CBC with PKCS #5 padding under the key and IV that `getContentEncryptionKey`
    // gives. Call it after the recipients are added; the bytes are those that `envelop` writes.
    void envelopAround(uint64_t contentSize, ByteArray* head, ByteArray* tail);

    // Bare or inside a ContentInfo, in DER or BER.
    void decode(const ByteArray& der);
    void decodeFile(const char* path);
    // What `getContent` decrypts when the message does not carry its ciphertext.
    void setEncryptedContent(const ByteArray& encryptedContent);

    // These recover the content key; a certificate that is no recipient's is 4012. The plain key is
    // PKCS #8 or PKCS #1.
    void setRecipientIdentifier(const ByteArray& cert, const ByteArray& privateKey);
    void setRecipientIdentifier(const ByteArray& cert, const ByteArray& encryptedKey,
                                const char* password);
    void setRecipientIdentifier(const char* certPath, const char* keyPath, const char* password);
    // For a key that is held elsewhere: decrypt what `getEncryptedKey` gives, which is empty for a
    // certificate that is no recipient's, and hand it back.
    void getEncryptedKey(const ByteArray& cert, ByteArray* out) const;
    void setRecipientIdentifierAndConEncKey(const ByteArray& cert, const ByteArray& contentKey);

    void getContent(ByteArray* out) const;
    // `out` stays as it was when the message carries none.
    void getEncryptedContent(ByteArray* out) const;
    int getCMSVersion() const;
    int getRecipientInfoCount() const;
    // Dotted texts, valid until the next one is asked for.
    const char* getContentType();
    const char* getContentEncryptionAlgorithmOID();
    // Always null.
    const char* getKeyEncryptionAlgorithmOID() const;

private:
    std::unique_ptr<CMSEV_impl> impl_;
    bool makeContentInfo_ = false;
    ByteArray oidText_;
};
