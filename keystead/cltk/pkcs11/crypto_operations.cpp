/*
 * Signs, verifies, encrypts and decrypts with RSA pairs on the token, and builds or opens CMS
 * messages with them. The operations check their arguments first, then get the CCryptoki, through
 * loggedIn where the private key is used and through inSession where the public key is enough. For
 * messages the token does just the private-key step, while the kit handles structure and content
 * in memory. Errors of the kit are turned into API codes on the way out.
 */
#include "keystead/cltk/algorithms.h"
#include "keystead/cltk/api_call.h"
#include "keystead/cltk/pkcs11/operations.h"
#include "keystead/kit/enveloped_data.h"
#include "keystead/kit/signed_data.h"

namespace keystead::cltk::pkcs11 {
namespace {

using DigestChoice = CCryptoki::DigestChoice;

// Shared by sign, verify and signData, so missing data gives the same text in all three.
ByteView requireData(const CLTK_BINSTR* data) {
    return requireInput(data, "Input data for signing.");
}

// Finds the content key encrypted for this recipient, has the token decrypt it and makes a cipher
// key of the result. The certificate must be the one stored under keyId, or the token would use a
// private key that does not fit; both callers read it with that same ID.
kit::CipherKey recoverKey(CCryptoki& token, ByteView keyId, const kit::SealedContent& sealed,
                          const kit::Certificate& recipient) {
    return sealed.contentKey(token.Decrypt(keyId, sealed.encryptedKey(recipient)));
}

}  // namespace

void sign(const Token& token, const CLTK_BINSTR* keyId, const CLTK_BINSTR* data,
          CLTK_BINSTR* signature) {
    const ByteView id = requireKeyId(keyId);
    const ByteView bytes = requireData(data);
    requirePointer(signature, "pSignature");
    // The login is asked for after the argument checks, so a bad argument is reported even without
    // a session.
    setOutput(signature, loggedIn(token).Sign(id, bytes, DigestChoice::ByCertificate),
              "pSignature");
}

void verify(const Token& token, const CLTK_BINSTR* keyId, const CLTK_BINSTR* data,
            const CLTK_BINSTR* signature) {
    const ByteView id = requireKeyId(keyId);
    const ByteView bytes = requireData(data);
    const ByteView value = requireInput(signature, "Input signature (pSignature).");
    // Returning is the success result; a signature that does not match leaves as an ApiError.
    // SHA-1 is fixed, whatever digest the certificate selects.
    inSession(token).Verify(id, bytes, value, DigestChoice::Sha1);
}

void encrypt(const Token& token, const CLTK_BINSTR* keyId, const CLTK_BINSTR* plainText,
             CLTK_BINSTR* cipherText) {
    const ByteView id = requireKeyId(keyId);
    const ByteView bytes = requireInput(plainText, "Input plain text (pPlainText).");
    requirePointer(cipherText, "pCipherText");
    // PKCS #1 v1.5 padding takes at least 11 bytes of a block, so a 1024-bit key fits at most 128
    // - 11 = 117 bytes into one.
    setOutput(cipherText, inSession(token).Encrypt(id, bytes), "pCipherText");
}

void decrypt(const Token& token, const CLTK_BINSTR* keyId, const CLTK_BINSTR* cipherText,
             CLTK_BINSTR* plainText) {
    const ByteView id = requireKeyId(keyId);
    const ByteView bytes = requireInput(cipherText, "Input cipher text (pCipherText).");
    requirePointer(plainText, "pPlainText");
    setOutput(plainText, loggedIn(token).Decrypt(id, bytes), "pPlainText");
}

void signData(const Token& token, const CLTK_BINSTR* keyId, const CLTK_BINSTR* data,
              kit::Framing framing, CLTK_BINSTR* signedData) {
    const ByteView id = requireKeyId(keyId);
    const ByteView content = requireData(data);
    requirePointer(signedData, "pSignedData");
    CCryptoki& session = loggedIn(token);
    // Read outside the try below, so an unreadable certificate is reported as kErrBadCertificate
    // and not as a failure to build the message.
    const auto certificate =
        plainStep(kErrBadCertificate, [&] { return kit::Certificate(session.ReadCert(id)); });
    try {
        auto message = kit::SignedData::create(content);
        // The content type and the message digest are the only signed attributes.
        const auto signer = message.prepareSigner(certificate, kit::signingDigest(certificate),
                                                  std::vector<ByteString>());
        // The token signs the signer's prepared bytes, not the content, which they cover through
        // the message digest attribute. ByCertificate has to agree with the signingDigest used
        // above, or the SignerInfo would name a different digest from the one signed.
        message.addSigner(signer,
                          session.Sign(id, signer.bytesToSign(), DigestChoice::ByCertificate));
        setOutput(signedData, message.encode(framing), "pSignedData");
    } catch (const kit::Error& error) {
        // Keeps the kit's own code and takes only the text from kErrSignedDataNotBuilt, unlike
        // decryptData, which reports a fixed code.
        throw ApiError::fromKit(error.code(), standardText(kErrSignedDataNotBuilt), error.what());
    }
}

void decryptData(const Token& token, const CLTK_BINSTR* keyId, const CLTK_BINSTR* envelopedData,
                 CLTK_BINSTR* plainText) {
    const ByteView id = requireKeyId(keyId);
    const ByteView message = requireInput(envelopedData, "Input cipher text (pEnvelopedData).");
    requirePointer(plainText, "pPlainText");
    CCryptoki& session = loggedIn(token);
    try {
        const kit::Certificate recipient(session.ReadCert(id));
        const auto sealed = kit::decodeEnvelopedData(message);
        // Only the encrypted key goes to the token; the content, of whatever length, is decrypted
        // in memory on the next line.
        const auto key = recoverKey(session, id, sealed, recipient);
        setOutput(plainText, kit::decrypt(key, sealed.cipherText), "pPlainText");
    } catch (const kit::Error& error) {
        // Being no recipient is told apart from a damaged message, as the message may be fine for
        // someone else.
        ensure(error.reason() != kit::Reason::NotARecipient, kErrNotARecipient);
        throw ApiError::fromKit(kErrBadEnvelopedData, error);
    }
}

void signAndEnvelope(CLTK_API_CTX& ctx, const CLTK_BINSTR* keyId, const CLTK_BINSTR* recipient,
                     const CLTK_BINSTR* data, CLTK_BINSTR* message) {
    const ByteView id = requireKeyId(keyId);
    const ByteView addressee = requireInput(recipient, "Input recipient's certificate (pCert).");
    const ByteView content = requireInput(data, "Input data for signedAndEnvelope (pData).");
    requirePointer(message, "pSignedAndEnvelopedData");
    CCryptoki& session = loggedIn(ctx.pCryptoki);
    // The content key comes from the context, so the same key can serve several messages.
    kit::EnvelopeBuilder envelope(sessionKey(ctx), content);
    kitStep(kErrSignedAndEnvelopedNotBuilt, [&] {
        // Two certificates are in play: the one under keyId signs, and the caller's names who can
        // open the message.
        const kit::Certificate certificate(session.ReadCert(id));
        envelope.addRecipient(kit::Certificate(addressee));
        // The token digests as the certificate selects, so the SignerInfo names that digest too.
        const auto signer = envelope.prepareSigner(certificate, kit::signingDigest(certificate));
        envelope.addSigner(signer,
                           session.Sign(id, signer.bytesToSign(), DigestChoice::ByCertificate));
        setOutput(message, envelope.encodeSignedAndEnvelopedData(kit::Framing::ContentInfo),
                  "pSignedAndEnvlopedData");
    });
}

void verifyAndDecrypt(CLTK_API_CTX& ctx, const CLTK_BINSTR* keyId, const CLTK_BINSTR* message,
                      CLTK_BINSTR* plainText, CLTK_BINSTR* signerCertificate) {
    const ByteView id = requireKeyId(keyId);
    const ByteView encoding = requireInput(message, "Input cipher text (pSignedAndEnvlopedData).");
    requirePointer(plainText, "pPlainText");
    requirePointer(signerCertificate, "pSignerCert");
    CCryptoki& session = loggedIn(ctx.pCryptoki);
    try {
        const kit::Certificate recipient(session.ReadCert(id));
        const kit::SignedAndEnvelopedData received(encoding);
        const auto key = recoverKey(session, id, received.sealed(), recipient);
        const auto opened = received.open(key);
        // Comes after open(), so a message that fails to open leaves the context's session key as
        // it was.
        setSessionKeyAndIV(ctx, key);
        setOutput(plainText, opened.content, "data");
        // With several signers, only the first one's certificate is handed out.
        setOutput(signerCertificate, opened.signers.front().certificate.encoding(), "signerCert");
    } catch (const kit::Error& error) {
        // A message without its signer's certificate gets its own code; other kit errors fall to
        // kErrBadSignedAndEnveloped.
        ensure(error.reason() != kit::Reason::NoSignerCertificate, kErrNoSignerCertificate);
        throw ApiError::fromKit(kErrBadSignedAndEnveloped, error);
    }
}

}  // namespace keystead::cltk::pkcs11
