#include "keystead/cltk/api_call.h"
#include "keystead/cltk/cert_path.h"
#include "keystead/cltk/checks.h"
#include "keystead/cltk/cms_steps.h"
#include "keystead/kit/lists.h"
#include "keystead/kit/text.h"

namespace keystead::cltk {
namespace {

// Signing other data than the earlier signers did would leave a message that never verifies.
void checkEarlierSignatures(const kit::SignedData& message) {
    try {
        message.verify();
    } catch (const kit::Error& error) {
        if (error.reason() != kit::Reason::NoSignerCertificate) {
            throw;
        }
    }
}

kit::SignedData messageToExtend(ByteView encoding, ByteView data) {
    return kitStep(kErrBadSignedData, "잘못된 서명을 추가할 서명 메시지입니다."_ko, [&] {
        auto message = kit::SignedData::decode(encoding);
        const bool detached = !message.hasContent();
        kit::require(!detached || !data.empty(), "the message is detached from its content");
        if (!data.empty()) {
            message.supplyContent(data);
        }
        if (detached) {
            checkEarlierSignatures(message);
        }
        return message;
    });
}

ByteView requireSignedMessage(const CLTK_BINSTR* message) {
    return requireInput(message, "서명 메시지를 지정해 주세요."_ko);
}

const VerifiedSigner& keptSigner(const CLTK_API_CTX& ctx, int index) {
    ensure(!ctx.pSignerInfos.empty(), kErrNoSignerCertificate);
    return ctx.pSignerInfos[requireIndex(index, ctx.pSignerInfos.size(), "서명자 정보 집합"_ko,
                                         "서명자 정보"_ko)];
}

}  // namespace

SignerKeys requireSigner(const CLTK_BINSTR* certificate, const CLTK_BINSTR* privateKey) {
    return {requireInput(certificate, "서명자의 인증서를 지정해 주세요."_ko),
            requireInput(privateKey, "서명자의 개인키를 지정해 주세요."_ko)};
}

kit::Framing framingOf(int options) {
    return (options & kWithContentInfo) != 0 ? kit::Framing::ContentInfo : kit::Framing::Bare;
}

std::vector<kit::Certificate> caCertificatesFor(CLTK_API_CTX& ctx, int options,
                                                ByteView certificate, int failure) {
    if ((options & kWithCaCertificates) == 0) {
        return {};
    }
    const ByteString list = acquireCertPath(ctx, certificate);
    return kitStep(failure, [&] { return kit::readCaList(list); });
}

ByteString makeSignedMessage(CLTK_API_CTX& ctx, int options, const SignerKeys& signer,
                             ByteView data, ByteView existing) {
    const kit::Certificate certificate = checkKeyUsage(KeyUse::Signing, signer.certificate);
    auto message =
        existing.empty() ? kit::SignedData::create(data) : messageToExtend(existing, data);
    const kit::Digest digest =
        plainStep(kErrBadCertificate, [&] { return kit::signingDigest(certificate); });
    return kitStep(kErrSignedDataNotBuilt, [&] {
        const kit::PendingSigner pending = message.prepareSigner(certificate, digest);
        message.addSigner(pending, pending.signWith(kit::PrivateKey(signer.privateKey)));
        for (const kit::Certificate& authority :
             caCertificatesFor(ctx, options, signer.certificate, kErrSignedDataNotBuilt)) {
            message.addCertificate(authority);
        }
        const bool detached = (options & kDetached) != 0;
        return message.encode(framingOf(options),
                              detached ? kit::ContentPlace::Detached : kit::ContentPlace::Inside);
    });
}

VerifiedMessage verifySignedMessage(ByteView encoding, ByteView givenContent) {
    try {
        VerifiedMessage verified{kit::SignedData::decode(encoding), {}};
        if (!givenContent.empty()) {
            verified.message.supplyContent(givenContent);
        }
        for (const kit::Signer& signer : verified.message.verify()) {
            verified.signers.push_back(
                {signer.certificate.encoding(), signer.signingTime().value_or(0)});
        }
        return verified;
    } catch (const kit::Error& error) {
        ensure(error.reason() != kit::Reason::NoSignerCertificate, kErrNoSignerCertificate);
        throw ApiError::fromKit(kErrBadSignedData, error);
    }
}

}  // namespace keystead::cltk

using namespace keystead;
using namespace keystead::cltk;

ByteString cltk::signMessage(CLTK_API_CTX& ctx, int options, ByteView certificate,
                             ByteView privateKey, ByteView data) {
    return makeSignedMessage(ctx, options, requireSigner(Input(certificate), Input(privateKey)),
                             data);
}

int CLTK_CMS_SignData(CLTK_API_CTX* ctx, int nOptions, const CLTK_BINSTR* pCert,
                      const CLTK_BINSTR* pPriKey, const CLTK_BINSTR* pData, int /*nHashAlg*/,
                      CLTK_BINSTR* pSignedData) {
    return apiCall(ctx, __func__, [&] {
        const SignerKeys signer = requireSigner(pCert, pPriKey);
        requireOutput(pSignedData, "pSignedData");
        setOutput(pSignedData,
                  signMessage(*ctx, nOptions, signer.certificate, signer.privateKey, viewOf(pData))
                      .view(),
                  "pSignedData");
    });
}

int CLTK_CMS_AddSigner(CLTK_API_CTX* ctx, int nOptions, const CLTK_BINSTR* pCert,
                       const CLTK_BINSTR* pPriKey, const CLTK_BINSTR* pData, int /*nHashAlg*/,
                       CLTK_BINSTR* pSignedData) {
    return apiCall(ctx, __func__, [&] {
        const SignerKeys signer = requireSigner(pCert, pPriKey);
        const ByteView existing = requireSignedMessage(pSignedData);
        setOutput(pSignedData, makeSignedMessage(*ctx, nOptions, signer, viewOf(pData), existing),
                  "pSignedData");
    });
}

int CLTK_CMS_VerifyData(CLTK_API_CTX* ctx, int nOptions, const CLTK_BINSTR* pSignedData,
                        CLTK_BINSTR* pData, int* pSignerCertCnt) {
    return apiCall(ctx, __func__, [&] {
        const ByteView encoding = requireSignedMessage(pSignedData);
        requireOutput(pData, "pData");
        requireOutput(pSignerCertCnt, "pSignerCertCnt");
        const bool detached = (nOptions & kDetached) != 0;
        const ByteView given =
            detached ? requireInput(pData, "원본 메시지를 지정해 주세요."_ko) : ByteView();
        VerifiedMessage verified = verifySignedMessage(encoding, given);
        if (!detached) {
            setOutput(pData, verified.message.content(), "pData");
        }
        *pSignerCertCnt = static_cast<int>(verified.signers.size());
        ctx->pSignerInfos = std::move(verified.signers);
    });
}

int CLTK_CMS_GetSignerCert(CLTK_API_CTX* ctx, int nIndex, CLTK_BINSTR* pSignerCert,
                           int* pSignTime) {
    return apiCall(ctx, __func__, [&] {
        requireOutput(pSignerCert, "pSignerCert");
        requireOutput(pSignTime, "pSignTime");
        const VerifiedSigner& signer = keptSigner(*ctx, nIndex);
        *pSignTime = clampedSeconds(signer.signingTime);
        setOutput(pSignerCert, signer.certificate, "pSignerCert");
    });
}

int CLTK_CMS_GetSignerCert2(CLTK_API_CTX* ctx, int nIndex, CLTK_BINSTR* pSignerCert,
                            char pszSignTime[15]) {
    constexpr size_t kTimeField = 15;
    return apiCall(ctx, "CLTK_CMS_GetSignerCert", [&] {
        requireOutput(pSignerCert, "pSignerCert");
        requireOutput(pszSignTime, "pszSignTime");
        const VerifiedSigner& signer = keptSigner(*ctx, nIndex);
        const int64_t time = signer.signingTime;
        fillField(time == 0 ? "" : kit::localTimeText(time, "%Y%m%d%H%M%S"), pszSignTime,
                  kTimeField);
        setOutput(pSignerCert, signer.certificate, "pSignerCert");
    });
}
