#include "keystead/cltk/pfx.h"

#include "keystead/cltk/api_call.h"
#include "keystead/cltk/cms_steps.h"
#include "keystead/kit/lists.h"
#include "keystead/kit/pkcs12.h"

using namespace keystead;
using namespace keystead::cltk;

namespace {

void addPair(kit::PfxContents& contents, ByteView certificate, ByteView privateKey) {
    const kit::PrivateKey key = kitStep(kErrBadPrivateKey, [&] {
        kit::require(contents.pairs.size() < kit::kMostPfxPairs, "too many key pairs");
        return kit::PrivateKey(privateKey);
    });
    contents.pairs.push_back(
        {kitStep(kErrPfxNotBuilt, [&] { return kit::Certificate(certificate); }), key});
}

kit::PfxContents pairsOfSets(ByteView certificateSet, ByteView keySet) {
    const auto certificates =
        kitStep(kErrBadCertificateSet, [&] { return kit::readObjectSet(certificateSet); });
    const auto keys = kitStep(kErrBadKeySet, [&] { return kit::readObjectSet(keySet); });
    ensure(certificates.size() == keys.size(), kErrPairCountMismatch);
    kit::PfxContents contents;
    for (size_t i = 0; i < keys.size(); ++i) {
        addPair(contents, certificates[i], keys[i]);
    }
    return contents;
}

ByteString buildPfx(const kit::PfxContents& contents, std::string_view password) {
    return kitStep(kErrPfxNotBuilt, [&] { return kit::makePfx(contents, password); });
}

kit::PfxContents readPfx(ByteView file, std::string_view password) {
    try {
        return kit::readPfx(file, password);
    } catch (const kit::Error& error) {
        ensure(error.reason() != kit::Reason::WrongPfxPassword, kErrWrongPfxPassword);
        throw ApiError::fromKit(kErrBadPfx, error);
    }
}

}  // namespace

int CLTK_PFX_ExportMultiPair(CLTK_API_CTX* ctx, int nOptions, const char* pszPasswd,
                             const CLTK_BINSTR* pCerts, const CLTK_BINSTR* pPriKeys,
                             CLTK_BINSTR* pPFX) {
    return apiCall(ctx, __func__, [&] {
        const auto password = requirePassword(pszPasswd);
        const ByteView certificates = requireCertificate(pCerts);
        const ByteView keys = requirePrivateKey(pPriKeys);
        requireOutput(pPFX, "pPFX");
        kit::PfxContents contents = pairsOfSets(certificates, keys);
        if (!contents.pairs.empty()) {
            contents.caCertificates = caCertificatesFor(
                *ctx, nOptions, contents.pairs.back().certificate.encoding(), kErrPfxNotBuilt);
        }
        setOutput(pPFX, buildPfx(contents, password), "pPFX");
    });
}

int CLTK_PFX_ExportMultiPair2(CLTK_API_CTX* ctx, const char* pszPasswd, const CLTK_BINSTR* pCert,
                              const CLTK_BINSTR* pPriKey, const CLTK_BINSTR* pCaPubs,
                              CLTK_BINSTR* pPFX) {
    return apiCall(ctx, __func__, [&] {
        const auto password = requirePassword(pszPasswd);
        const ByteView certificate = requireCertificate(pCert);
        const ByteView key = requirePrivateKey(pPriKey);
        const ByteView caList =
            requireInput(pCaPubs, "상위 인증서 목록(CaPubs)을 지정해 주세요."_ko);
        requireOutput(pPFX, "pPFX");
        kit::PfxContents contents;
        addPair(contents, certificate, key);
        contents.caCertificates = kitStep(kErrPfxNotBuilt, [&] { return kit::readCaList(caList); });
        setOutput(pPFX, buildPfx(contents, password), "pPFX");
    });
}

int CLTK_PFX_ImportMultiPair(CLTK_API_CTX* ctx, const char* pszPasswd, const CLTK_BINSTR* pPFX,
                             CLTK_BINSTR* pCerts, CLTK_BINSTR* pPriKeys, CLTK_BINSTR* pCaPubs) {
    return apiCall(ctx, __func__, [&] {
        const auto password = requirePassword(pszPasswd);
        const ByteView file = requireInput(pPFX, "개인 정보 파일(PFX)를 지정해 주세요."_ko);
        requireOutput(pCerts, "pCerts");
        requireOutput(pPriKeys, "pPriKeys");
        requireOutput(pCaPubs, "pCaPubs");
        const kit::PfxContents contents = readPfx(file, password);
        std::vector<ByteString> certificates;
        std::vector<ByteString> keys;
        for (const kit::PfxPair& pair : contents.pairs) {
            certificates.push_back(pair.certificate.encoding());
            keys.push_back(pair.key.encoding());
        }
        if (!contents.caCertificates.empty()) {
            setOutput(pCaPubs, kit::makeCaList(contents.caCertificates), "pCaPubs");
        }
        setOutput(pCerts, kit::makeObjectSet(certificates), "pCert");
        setOutput(pPriKeys, kit::makeObjectSet(keys), "pPriKey");
    });
}
