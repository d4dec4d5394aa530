#include "keystead/kit/enveloped_data.h"

#include "keystead/kit/error.h"

namespace keystead::kit {

void EnvelopeBuilder::addRecipient(const Certificate& recipient) {
    recipientInfos_.push_back(makeRecipientInfo(recipient, key_.key));
}

ByteString EnvelopeBuilder::encodeEnvelopedData(Framing framing) const {
    const ByteString cipherText = encrypt(key_, content_);
    der::Nest nest = cms::encryptedContentInfo(contentType_, key_, cipherText);
    nest.wrap(der::kSequence, der::concat({der::integer(0), encodeRecipients()}));
    return cms::frame(nest, oids::kEnvelopedData, framing);
}

PendingSigner EnvelopeBuilder::prepareSigner(const Certificate& certificate, Digest digest) const {
    return {certificate, digest, contentType_, content_, std::nullopt};
}

// RFC 2315, 11.2: the signature is encrypted too, or it would give away guessable content.
void EnvelopeBuilder::addSigner(const PendingSigner& signer, ByteView signature) {
    signatures_.addSigner(signer, encrypt(key_, signature));
}

void EnvelopeBuilder::addCertificate(const Certificate& certificate) {
    signatures_.addCertificate(certificate);
}

ByteString EnvelopeBuilder::encodeSignedAndEnvelopedData(Framing framing) const {
    const ByteString cipherText = encrypt(key_, content_);
    der::Nest nest = cms::encryptedContentInfo(contentType_, key_, cipherText);
    nest.wrap(
        der::kSequence,
        der::concat({der::integer(1), encodeRecipients(), signatures_.encodeDigestAlgorithms()}),
        signatures_.encodeTail());
    return cms::frame(nest, oids::kSignedAndEnvelopedData, framing);
}

ByteString EnvelopeBuilder::encodeRecipients() const {
    require(!recipientInfos_.empty(), "the message has no recipient");
    return der::value(der::kSet, der::join(recipientInfos_));
}

SignedAndEnvelopedData::Opened SignedAndEnvelopedData::open(const CipherKey& key) const {
    const cms::Signatures& signatures = message_.signatures;
    require(!signatures.signerInfos.empty(), "nobody has signed the message",
            Reason::NoSignerCertificate);
    Opened opened{decrypt(key, sealed().cipherText), {}};
    const auto candidates = certificatesAmong(signatures.certificates);
    for (const ByteString& info : signatures.signerInfos) {
        opened.signers.push_back(
            verifySigner(info, candidates, sealed().contentType, opened.content, &key));
    }
    return opened;
}

}  // namespace keystead::kit
