// CMS EnvelopedData and PKCS #7 SignedAndEnvelopedData, with RSA key transport. Failures are
// kit::Errors; see SealedContent for the reasons.
#pragma once

#include <optional>
#include <vector>

#include "keystead/kit/cms_parts.h"
#include "keystead/kit/cms_syntax.h"

namespace keystead::kit {

class EnvelopeBuilder {
public:
    // `content` must outlive the builder.
    EnvelopeBuilder(CipherKey key, ByteView content, Oid contentType = oids::kData)
        : key_(std::move(key)), content_(content), contentType_(contentType) {}

    const CipherKey& key() const { return key_; }
    void addRecipient(const Certificate& recipient);
    ByteString encodeEnvelopedData(Framing framing) const;

    // For a SignedAndEnvelopedData; the steps are those of SignedData.
    PendingSigner prepareSigner(const Certificate& certificate, Digest digest) const;
    void addSigner(const PendingSigner& signer, ByteView signature);
    void addCertificate(const Certificate& certificate);
    ByteString encodeSignedAndEnvelopedData(Framing framing) const;

private:
    CipherKey key_;
    ByteView content_;
    std::string contentType_;
    std::vector<ByteString> recipientInfos_;
    cms::Signatures signatures_;
};

// Bare or inside a ContentInfo. Open it with `decrypt(key, sealed.cipherText)`.
inline SealedContent decodeEnvelopedData(ByteView encoding) {
    return cms::readEnvelopedData(encoding);
}

class SignedAndEnvelopedData {
public:
    struct Opened {
        ByteString content;
        std::vector<Signer> signers;
    };

    // Bare or inside a ContentInfo.
    explicit SignedAndEnvelopedData(ByteView encoding)
        : message_(cms::readSignedAndEnvelopedData(encoding)) {}

    // Yields the content key.
    const SealedContent& sealed() const { return message_.sealed; }
    // Decrypts, and verifies every signature. Fails with NoSignerCertificate when a certificate is
    // missing or nobody has signed.
    Opened open(const CipherKey& key) const;

private:
    cms::SignedAndEnvelopedData message_;
};

}  // namespace keystead::kit
