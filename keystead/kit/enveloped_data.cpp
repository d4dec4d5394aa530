/*
 * Encrypts one content under one key and wraps that key for each recipient, or opens such a
 * message and verifies its signers. The builder first gathers recipients, signatures and
 * certificates; an encode method then encrypts the content and assembles what has been added so
 * far. Signers work on the clear content.
 */
#include "keystead/kit/enveloped_data.h"

#include "keystead/kit/error.h"

namespace keystead::kit {

void EnvelopeBuilder::addRecipient(const Certificate& recipient) {
    recipientInfos_.push_back(makeRecipientInfo(recipient, key_.key));
}

ByteString EnvelopeBuilder::encodeEnvelopedData(Framing framing) const {
    const ByteString cipherText = encrypt(key_, content_);
    return cms::encodeEnvelopedData({contentType_, key_, cipherText, recipientInfos_}, framing);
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
    return cms::encodeSignedAndEnvelopedData({contentType_, key_, cipherText, recipientInfos_},
                                             signatures_, framing);
}

SignedAndEnvelopedData::Opened SignedAndEnvelopedData::open(const CipherKey& key) const {
    const cms::Signatures& signatures = message_.signatures;
    // Checked before decrypting, so a message without signers fails whatever the key is.
    require(!signatures.signerInfos.empty(), "nobody has signed the message",
            Reason::NoSignerCertificate);
    Opened opened{decrypt(key, sealed().cipherText), {}};
    const SignerCertificates candidates(certificatesAmong(signatures.certificates));
    // The signatures are encrypted as well, so verification takes the content key besides the
    // clear content. An Error from one signer ends the call, and the caller gets no content.
    for (const ByteString& info : signatures.signerInfos) {
        opened.signers.push_back(
            verifySigner(info, candidates, sealed().contentType, opened.content, &key));
    }
    return opened;
}

}  // namespace keystead::kit
