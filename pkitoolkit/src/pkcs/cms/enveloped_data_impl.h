// The state behind `CMSEnvelopedData`, and the work of sealing and opening. Failures keep the class
// with which they were raised.
#pragma once

#include <optional>

#include "pkitoolkit/src/asn1/modules/cms.h"
#include "pkitoolkit/src/crypto/cipher.h"
#include "pkitoolkit/src/pkcs/cms/content.h"
#include "pkitoolkit/src/pkcs/cms/enveloped_data.h"
#include "pkitoolkit/src/pkcs/cms/framing.h"

class RSAPrivateKey;

class CMSEV_impl : public LogUtil {
public:
    using Content = pkitoolkit::cms::Content;

    // What a search does about recipients that have a password or a shared key, or are of a kind
    // unknown.
    enum class OtherRecipients { Refused, Skipped };

    CMSEV_impl();

    void setCipher(AlgorithmType type);
    void setKeyAndIv(const ByteArray& key, const ByteArray& iv);
    void setRecipientInfoMode(int mode) { recipientInfoMode_ = mode; }
    void setRecipientIdentifierMode(bool on) { identifyByKeyId_ = on; }
    void addOriginatorCertificate(const ByteArray& der);
    void addOriginatorCrl(const ByteArray& der);
    void encrypt(const ByteArray& content, const OssEncOID& type, bool include);
    void addRecipient(const ByteArray& certificate);
    ByteArray encode(bool inContentInfo);
    // As `encrypt`, for a ciphertext that the caller makes and writes between the parts that
    // `encodeAround` gives for its plaintext's size.
    void encryptLater(const OssEncOID& type);
    pkitoolkit::Surrounding encodeAround(bool inContentInfo, uint64_t contentSize);

    void decode(platform::ByteView message);
    void setDetachedCiphertext(const ByteArray& bytes) { detached_ = Content(bytes); }
    // Nothing if the certificate is no recipient's.
    std::optional<ByteArray> encryptedKeyFor(const ByteArray& certificate,
                                             OtherRecipients others) const;
    void forgetKey();
    // Leaves no key if the certificate is no recipient's.
    void recoverKey(const ByteArray& certificate, const RSAPrivateKey& privateKey);
    // Takes the cipher and the IV from the message. An empty key changes nothing.
    void useKey(const ByteArray& contentKey);
    void decrypt(ByteArray& out) const;

    // The record's encryptedContent is empty: its bytes are `carriedCiphertext`.
    const QMPKI::EnvelopedData& record() const { return record_; }
    const std::optional<Content>& carriedCiphertext() const { return carried_; }
    int recipientInfoMode() const { return recipientInfoMode_; }
    const ByteArray& key() const { return key_; }
    const ByteArray& iv() const { return iv_; }

private:
    void provideKey();
    void settleVersion();
    // Null where the record carries no ciphertext.
    const OssString* encryptedContent() const;
    QMPKI::OriginatorInfo& originatorInfo();
    void runCipher(CIPHER_MODE direction, platform::ByteView input, ByteArray& out) const;

    QMPKI::EnvelopedData record_;
    std::optional<Content> carried_;
    Content detached_;

    OssEncOID contentType_ = QMPKI::oid::id_data;
    OssEncOID cipher_;
    ByteArray key_;
    ByteArray iv_;
    int recipientInfoMode_ = CMSEnvelopedData::kKeyTransport;
    bool identifyByKeyId_ = false;
};
