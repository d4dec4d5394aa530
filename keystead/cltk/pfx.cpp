/*
 * Packs certificates, private keys and CA certificates into a password-protected PKCS #12 file and
 * takes such a file apart again. Both export paths collect pairs through addPair into a
 * kit::PfxContents, which buildPfx then encodes. Import runs the other way, from readPfx to two
 * object sets and a CA list. The C functions check their pointers inside apiCall before any work
 * and set outputs only once the whole result exists.
 */
#include "keystead/cltk/pfx.h"

#include "keystead/cltk/api_call.h"
#include "keystead/cltk/cms_steps.h"
#include "keystead/kit/lists.h"
#include "keystead/kit/pkcs12.h"

using namespace keystead;
using namespace keystead::cltk;

namespace {

// Parses the key before the certificate, so when both are malformed the key's error is the one
// reported. A bad certificate comes under kErrPfxNotBuilt.
void addPair(kit::PfxContents& contents, ByteView certificate, ByteView privateKey) {
    const kit::PrivateKey key = kitStep(kErrBadPrivateKey, [&] {
        // Tested before the pair is added, so the last free place can still be filled and the list
        // never grows past kMostPfxPairs.
        kit::require(contents.pairs.size() < kit::kMostPfxPairs, "too many key pairs");
        return kit::PrivateKey(privateKey);
    });
    contents.pairs.push_back(
        {kitStep(kErrPfxNotBuilt, [&] { return kit::Certificate(certificate); }), key});
}

// Pairs by position alone: certificates {c0, c1} with keys {k0, k1} give (c0, k0) and (c1, k1),
// while two certificates with one key end in kErrPairCountMismatch.
kit::PfxContents pairsOfSets(ByteView certificateSet, ByteView keySet) {
    const auto certificates =
        kitStep(kErrBadCertificateSet, [&] { return kit::readObjectSet(certificateSet); });
    const auto keys = kitStep(kErrBadKeySet, [&] { return kit::readObjectSet(keySet); });
    // The loop runs to keys.size() and indexes certificates with the same i, so unequal sets must
    // stop here.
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
        // A wrong password gets its own code, so callers can ask for it again; other kit errors
        // become kErrBadPfx below.
        ensure(error.reason() != kit::Reason::WrongPfxPassword, kErrWrongPfxPassword);
        throw ApiError::fromKit(kErrBadPfx, error);
    }
}

ByteView requireData(ByteView data, const std::string& request) {
    if (data.empty()) {
        throw ApiError(kErrBadArgument, request);
    }
    return data;
}

// Covers callers that reach exportPfx or importPfx directly, without requirePassword.
std::string_view requireGivenPassword(std::string_view password) {
    if (password.empty()) {
        throw ApiError(kErrBadArgument, "비밀번호를 지정해 주세요"_ko);
    }
    return password;
}

}  // namespace

ByteString cltk::exportPfx(CLTK_API_CTX& ctx, int options, std::string_view password,
                           ByteView certificates, ByteView keys) {
    requireGivenPassword(password);
    requireData(certificates, "인증서를 지정해 주세요."_ko);
    requireData(keys, "개인키를 지정해 주세요."_ko);
    kit::PfxContents contents = pairsOfSets(certificates, keys);
    // Two sets without entries pass the count check as 0 == 0, and back() must not be called on an
    // empty vector.
    if (!contents.pairs.empty()) {
        // With three pairs, the CA certificates are looked up for the third one only.
        contents.caCertificates = caCertificatesFor(
            ctx, options, contents.pairs.back().certificate.encoding(), kErrPfxNotBuilt);
    }
    return buildPfx(contents, password);
}

PfxPairs cltk::importPfx(std::string_view password, ByteView file) {
    requireGivenPassword(password);
    requireData(file, "개인 정보 파일(PFX)를 지정해 주세요."_ko);
    const kit::PfxContents contents = readPfx(file, password);
    std::vector<ByteString> certificates;
    std::vector<ByteString> keys;
    // Both vectors are filled in the same pass, which keeps the i-th certificate with the i-th
    // key.
    for (const kit::PfxPair& pair : contents.pairs) {
        certificates.push_back(pair.certificate.encoding());
        keys.push_back(pair.key.encoding());
    }
    PfxPairs pairs;
    // An empty caPubs is the signal on which CLTK_PFX_ImportMultiPair skips pCaPubs.
    if (!contents.caCertificates.empty()) {
        pairs.caPubs = kit::makeCaList(contents.caCertificates);
    }
    pairs.certificates = kit::makeObjectSet(certificates);
    pairs.keys = kit::makeObjectSet(keys);
    return pairs;
}

int CLTK_PFX_ExportMultiPair(CLTK_API_CTX* ctx, int nOptions, const char* pszPasswd,
                             const CLTK_BINSTR* pCerts, const CLTK_BINSTR* pPriKeys,
                             CLTK_BINSTR* pPFX) {
    // __func__ has to be taken out here, because inside the lambda it would name the lambda's
    // operator().
    return apiCall(ctx, __func__, [&] {
        const auto password = requirePassword(pszPasswd);
        const ByteView certificates = requireCertificate(pCerts);
        const ByteView keys = requirePrivateKey(pPriKeys);
        requireOutput(pPFX, "pPFX");
        setOutput(pPFX, exportPfx(*ctx, nOptions, password, certificates, keys).view(), "pPFX");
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
        // The caller's list is used as given; no chain is looked up, which is why this function
        // takes no options.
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
        const PfxPairs pairs = importPfx(password, file);
        // A caller that reuses one pCaPubs must clear it first, or it may take an earlier file's
        // list for this one's.
        if (!pairs.caPubs.empty()) {
            setOutput(pCaPubs, pairs.caPubs.view(), "pCaPubs");
        }
        setOutput(pCerts, pairs.certificates.view(), "pCert");
        setOutput(pPriKeys, pairs.keys.view(), "pPriKey");
    });
}
