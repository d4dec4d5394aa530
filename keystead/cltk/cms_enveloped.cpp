#include "keystead/cltk/api_call.h"
#include "keystead/cltk/checks.h"
#include "keystead/cltk/cms_steps.h"
#include "keystead/kit/enveloped_data.h"
#include "keystead/kit/lists.h"

using namespace keystead;
using namespace keystead::cltk;
using kit::Reason;

namespace {

ByteView requireRecipient(const CLTK_BINSTR* certificate) {
    return requireInput(certificate, "수신자의 인증서를 지정해 주세요."_ko);
}

void addOneRecipient(const CLTK_API_CTX& ctx, kit::EnvelopeBuilder& envelope, ByteView encoding) {
    const kit::Certificate recipient = checkKeyUsage(KeyUse::Encryption, encoding);
    kitStep(kErrBadCertificate, "잘못된 수신자의 인증서입니다."_ko, [&] {
        refuseOaep(ctx);
        envelope.addRecipient(recipient);
    });
}

void addRecipientSet(const CLTK_API_CTX& ctx, kit::EnvelopeBuilder& envelope, ByteView set) {
    int index = 0;
    for (const ByteString& encoding :
         kitStep(kErrBadRecipientSet, [&] { return kit::readObjectSet(set); })) {
        try {
            const kit::Certificate recipient = checkKeyUsage(KeyUse::Encryption, encoding);
            refuseOaep(ctx);
            envelope.addRecipient(recipient);
        } catch (const ApiError& error) {
            throw ApiError::filled(kErrBadCertificateInSet, index, error.what());
        } catch (const kit::Error& error) {
            throw ApiError::filled(kErrBadCertificateInSet, index,
                                   platform::printfFormat("<kitlib> %s", error.what()));
        }
        ++index;
    }
}

using AddRecipients = void (*)(const CLTK_API_CTX&, kit::EnvelopeBuilder&, ByteView);

ByteString makeEnvelopedMessage(CLTK_API_CTX& ctx, int options, int cipherNumber, AddRecipients add,
                                ByteView recipients, ByteView data, kit::Oid contentType) {
    const kit::Cipher cipher = cipherByNumber(cipherNumber).cipher;
    return kitStep(kErrEnvelopedDataNotBuilt, [&] {
        kit::EnvelopeBuilder envelope(kit::randomKey(cipher), data, contentType);
        add(ctx, envelope, recipients);
        ByteString message = envelope.encodeEnvelopedData(framingOf(options));
        setSessionKeyAndIV(ctx, envelope.key());
        return message;
    });
}

// The failures that concern the private key have the same codes in every function.
[[noreturn]] void throwForEnvelope(const kit::Error& error, int otherwise) {
    ensure(error.reason() != Reason::BadPrivateKey, kErrBadPrivateKey);
    const bool wrongKey = error.reason() == Reason::KeyNotRecovered;
    throw ApiError::fromKit(wrongKey ? kErrKeyNotRecovered : otherwise, error);
}

ByteString makeSignedAndEnveloped(CLTK_API_CTX& ctx, int options, int cipherNumber,
                                  const SignerKeys& signer, ByteView recipient, ByteView data) {
    const auto authorities =
        caCertificatesFor(ctx, options, signer.certificate, kErrSignedAndEnvelopedNotBuilt);
    const kit::Cipher cipher = cipherByNumber(cipherNumber).cipher;
    try {
        kit::EnvelopeBuilder envelope(kit::randomKey(cipher), data);
        envelope.addRecipient(kit::Certificate(recipient));
        const kit::PendingSigner pending =
            envelope.prepareSigner(kit::Certificate(signer.certificate), kit::Digest::Sha1);
        envelope.addSigner(pending, pending.signWith(kit::PrivateKey(signer.privateKey)));
        for (const kit::Certificate& authority : authorities) {
            envelope.addCertificate(authority);
        }
        ByteString message = envelope.encodeSignedAndEnvelopedData(framingOf(options));
        setSessionKeyAndIV(ctx, envelope.key());
        return message;
    } catch (const kit::Error& error) {
        throwForEnvelope(error, kErrSignedAndEnvelopedNotBuilt);
    }
}

ByteString makeEnvelopedSignedData(CLTK_API_CTX& ctx, int options, int cipherNumber,
                                   const SignerKeys& signer, ByteView recipient, ByteView data) {
    const ByteString inner = makeSignedMessage(ctx, options & kWithCaCertificates, signer, data);
    return makeEnvelopedMessage(ctx, options, cipherNumber, addOneRecipient, recipient, inner,
                                kit::oids::kSignedData);
}

struct Recipient {
    kit::Certificate certificate;
    ByteView privateKey;
};

Recipient recipientOf(ByteView certificate, ByteView privateKey) {
    return {kitStep(kErrBadCertificate, [&] { return kit::Certificate(certificate); }), privateKey};
}

struct UnlockedEnvelope {
    kit::SealedContent sealed;
    kit::CipherKey key;

    ByteString content() const {
        return kitStep(kErrDecryptionFailed, [&] { return kit::decrypt(key, sealed.cipherText); });
    }
};

UnlockedEnvelope unlock(const Recipient& recipient, ByteView message) {
    try {
        UnlockedEnvelope envelope{kit::decodeEnvelopedData(message), {}};
        envelope.key = envelope.sealed.recoverKey(recipient.certificate, recipient.privateKey);
        return envelope;
    } catch (const kit::Error& error) {
        ensure(error.reason() != Reason::NotARecipient, kErrNotARecipient);
        throwForEnvelope(error, kErrBadEnvelopedData);
    }
}

struct OpenedMessage {
    ByteString content;
    ByteString signerCertificate;
    kit::CipherKey key;
};

OpenedMessage openEnvelopedSignedData(const Recipient& recipient, ByteView message) {
    const UnlockedEnvelope envelope = unlock(recipient, message);
    if (envelope.sealed.contentType != kit::oids::kSignedData) {
        throw ApiError(kErrBadSignedData,
                       "암호 메시지안에 포함된 메시지가 서명 메시가 아닙니다."_ko);
    }
    const VerifiedMessage inner = verifySignedMessage(envelope.content());
    return {inner.message.content(), inner.signers.front().certificate, envelope.key};
}

OpenedMessage openSignedAndEnveloped(const Recipient& recipient, ByteView encoding) {
    try {
        const kit::SignedAndEnvelopedData message(encoding);
        const auto key = message.sealed().recoverKey(recipient.certificate, recipient.privateKey);
        auto opened = message.open(key);
        return {std::move(opened.content), opened.signers.front().certificate.encoding(), key};
    } catch (const kit::Error& error) {
        ensure(error.reason() != Reason::NoSignerCertificate, kErrNoSignerCertificate);
        throwForEnvelope(error, kErrBadSignedAndEnveloped);
    }
}

void encryptData(CLTK_API_CTX& ctx, int options, AddRecipients add, const CLTK_BINSTR* recipients,
                 const CLTK_BINSTR* data, int cipherNumber, CLTK_BINSTR* output) {
    const ByteView certificates = requireRecipient(recipients);
    requireOutput(output, "pEnvelopedData");
    const ByteString message = makeEnvelopedMessage(ctx, options, cipherNumber, add, certificates,
                                                    viewOf(data), kit::oids::kData);
    setOutput(output, message, "pEnvelopedData");
}

}  // namespace

int CLTK_CMS_EncryptData(CLTK_API_CTX* ctx, int nOptions, const CLTK_BINSTR* pCert,
                         const CLTK_BINSTR* pData, int nSymAlg, CLTK_BINSTR* pEnvelopedData) {
    return apiCall(ctx, __func__, [&] {
        encryptData(*ctx, nOptions, addOneRecipient, pCert, pData, nSymAlg, pEnvelopedData);
    });
}

int CLTK_CMS_EncryptDataWithMultiReps(CLTK_API_CTX* ctx, int nOptions, const CLTK_BINSTR* pCerts,
                                      const CLTK_BINSTR* pData, int nSymAlg,
                                      CLTK_BINSTR* pEnvelopedData) {
    return apiCall(ctx, __func__, [&] {
        encryptData(*ctx, nOptions, addRecipientSet, pCerts, pData, nSymAlg, pEnvelopedData);
    });
}

int CLTK_CMS_DecryptData(CLTK_API_CTX* ctx, const CLTK_BINSTR* pCert, const CLTK_BINSTR* pPriKey,
                         const CLTK_BINSTR* pEnvelopedData, CLTK_BINSTR* pData) {
    return apiCall(ctx, __func__, [&] {
        const ByteView certificate = requireCertificate(pCert);
        const ByteView key = requirePrivateKey(pPriKey);
        const ByteView message = requireInput(pEnvelopedData, "암호 메시지를 지정해 주세요."_ko);
        requireOutput(pData, "pData");
        const UnlockedEnvelope envelope = unlock(recipientOf(certificate, key), message);
        setOutput(pData, envelope.content(), "pData");
        setSessionKeyAndIV(*ctx, envelope.key);
    });
}

int CLTK_CMS_SignAndEncData(CLTK_API_CTX* ctx, int nOptions, const CLTK_BINSTR* pSignerCert,
                            const CLTK_BINSTR* pSignerPriKey, const CLTK_BINSTR* pRecipientCert,
                            const CLTK_BINSTR* pData, int nSymAlg,
                            CLTK_BINSTR* pSignedAndEnvlopedData) {
    return apiCall(ctx, __func__, [&] {
        const SignerKeys signer = requireSigner(pSignerCert, pSignerPriKey);
        const ByteView recipient = requireRecipient(pRecipientCert);
        requireOutput(pSignedAndEnvlopedData, "pSignedAndEnvlopedData");
        checkKeyUsage(KeyUse::Signing, signer.certificate);
        checkKeyUsage(KeyUse::Encryption, recipient);
        const auto make =
            (nOptions & kPkcs7Form) != 0 ? makeSignedAndEnveloped : makeEnvelopedSignedData;
        setOutput(pSignedAndEnvlopedData,
                  make(*ctx, nOptions, nSymAlg, signer, recipient, viewOf(pData)),
                  "pSignedAndEnvlopedData");
    });
}

int CLTK_CMS_VerifyAndDecData(CLTK_API_CTX* ctx, int nOptions, const CLTK_BINSTR* pCert,
                              const CLTK_BINSTR* pPriKey, const CLTK_BINSTR* pSignedAndEnvlopedData,
                              CLTK_BINSTR* pData, CLTK_BINSTR* pSignerCert) {
    return apiCall(ctx, __func__, [&] {
        const ByteView certificate = requireRecipient(pCert);
        const ByteView key = requireInput(pPriKey, "수신자의 개인키를 지정해 주세요."_ko);
        const ByteView message =
            requireInput(pSignedAndEnvlopedData, "서명 및 암호 메시지를 지정해 주세요."_ko);
        requireOutput(pData, "pData");
        requireOutput(pSignerCert, "pSignerCert");
        const auto open =
            (nOptions & kPkcs7Form) != 0 ? openSignedAndEnveloped : openEnvelopedSignedData;
        const OpenedMessage opened = open(recipientOf(certificate, key), message);
        setSessionKeyAndIV(*ctx, opened.key);
        setOutput(pData, opened.content, "data");
        setOutput(pSignerCert, opened.signerCertificate, "signerCert");
    });
}
