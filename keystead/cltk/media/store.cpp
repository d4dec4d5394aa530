#include "keystead/cltk/media/store.h"

#include <algorithm>

#include "keystead/cltk/api_call.h"
#include "keystead/cltk/media/card.h"
#include "keystead/cltk/media/win_cert_store.h"
#include "keystead/kit/lists.h"

using namespace keystead;
using namespace keystead::cltk;
using platform::printfFormat;

namespace {

constexpr std::string_view kSigningKind = "Sign";
constexpr std::string_view kKeyManagementKind = "KM";
constexpr std::string_view kUnknownKind = "Unknown";

StoreFolder personalStore() {
    return StoreFolder(CWinCertStore::GetStoreName(CWinCertStore::kPersonal));
}

bool hasCommonName(std::string_view dn, std::string_view name) {
    constexpr std::string_view kKey = "cn=";
    const size_t start = dn.find(kKey);
    if (start == std::string_view::npos) {
        return false;
    }
    const std::string_view rest = dn.substr(start + kKey.size());
    return rest.substr(0, rest.find(',')) == name;
}

std::string_view kindOf(const kit::Certificate& certificate) {
    uint8_t bits = 0;
    kit::succeeds([&] {
        const auto usage = certificate.keyUsage();
        bits = usage && !usage->empty() ? (*usage)[0] : 0;
    });
    if ((bits & kit::kDigitalSignature) != 0) {
        return kSigningKind;
    }
    return (bits & kit::kKeyEncipherment) != 0 ? kKeyManagementKind : kUnknownKind;
}

void clearListing(CLTK_API_CTX& ctx) {
    ctx.pWinsIssuerDNs.clear();
    ctx.pWinsSubjectDNs.clear();
    ctx.pWinsCertHashes.clear();
    ctx.pWinsCertKinds.clear();
    ctx.nWinsCertCount = 0;
}

void list(CLTK_API_CTX& ctx, const kit::Certificate& certificate, std::string_view issuerCn) {
    std::string issuer;
    std::string subject;
    const bool readable = kit::succeeds([&] {
        issuer = certificate.issuerText();
        subject = certificate.subjectText();
    });
    if (!readable || (!issuerCn.empty() && !hasCommonName(issuer, issuerCn))) {
        return;
    }
    ctx.pWinsCertHashes.push_back(thumbprintOf(certificate));
    ctx.pWinsIssuerDNs.emplace_back(issuer);
    ctx.pWinsSubjectDNs.emplace_back(subject);
    ctx.pWinsCertKinds.emplace_back(kindOf(certificate));
    ++ctx.nWinsCertCount;
}

size_t requireListed(const CLTK_API_CTX& ctx, int index) {
    if (index < 0 || index >= ctx.nWinsCertCount) {
        throw ApiError(kErrIndexOutOfRange,
                       printfFormat("index가 %d를 넘을 수 없습니다."_ko, ctx.nWinsCertCount));
    }
    return static_cast<size_t>(index);
}

CWinCert listedCertificate(const CLTK_API_CTX& ctx, int index) {
    const StoreFolder store = personalStore();
    const auto certificate = store.find(ctx.pWinsCertHashes[requireListed(ctx, index)]);
    if (!certificate) {
        throw ApiError(kErrCertificateRead, "인증서를 읽는데 실패하였습니다."_ko);
    }
    return {store, *certificate};
}

std::vector<kit::Certificate> issuersOf(const CWinCert& start) {
    std::vector<kit::Certificate> issuers;
    // Two authorities may have certified each other.
    for (auto issuer = start.GetIssuerCert();
         issuer && std::ranges::count(issuers, issuer->certificate()) == 0;
         issuer = issuer->GetIssuerCert()) {
        issuers.push_back(issuer->certificate());
    }
    return issuers;
}

}  // namespace

void cltk::writeStoreCertAndKey(uint8_t options, std::string_view password, ByteView pfx) {
    if (password.empty()) {
        throw ApiError(kErrBadArgument, "비밀번호를 지정해 주세요"_ko);
    }
    if (pfx.empty()) {
        throw ApiError(kErrBadArgument, "개인 정보 파일(PFX)를 지정해 주세요."_ko);
    }
    const int result = CWinCertStore::ImportPFX(pfx, options, password);
    ensure(result != CWinCertStore::kInvalidPassword, kErrWrongPfxPassword);
    if (result != 0) {
        throw ApiError(kErrCertificateWrite,
                       printfFormat("인증서와 개인키를 저장하는데 실패하였습니다.[%d]"_ko, result));
    }
}

void cltk::writeStoreCert(ByteView certificate) {
    if (certificate.empty()) {
        throw ApiError(kErrBadArgument, "인증서를 지정해 주세요."_ko);
    }
    const int result = CWinCertStore::AddEncodedCert(certificate);
    if (result != 0 && result != CWinCertStore::kExists) {
        throw ApiError(kErrCertificateWrite,
                       printfFormat("인증서를 저장하는데 실패하였습니다.[%d]"_ko, result));
    }
}

int cltk::listStoreCerts(CLTK_API_CTX& ctx, std::string_view issuerCn) {
    clearListing(ctx);
    for (const kit::Certificate& certificate : personalStore().certificates()) {
        list(ctx, certificate, issuerCn);
    }
    return ctx.nWinsCertCount;
}

int CLTK_MEDIA_WINS_WriteCertAndPriKey(CLTK_API_CTX* ctx, uint8_t nOptions, const char* pszPasswd,
                                       const CLTK_BINSTR* pPFX) {
    return apiCall(ctx, __func__, [&] {
        writeStoreCertAndKey(nOptions, requirePassword(pszPasswd), viewOf(pPFX));
    });
}

int CLTK_MEDIA_WINS_WriteCert(CLTK_API_CTX* ctx, const CLTK_BINSTR* pCert) {
    return apiCall(ctx, __func__, [&] { writeStoreCert(viewOf(pCert)); });
}

int CLTK_MEDIA_WINS_GetCertCnt(CLTK_API_CTX* ctx, const char* pszIssuerCN, int* pCnt) {
    return apiCall(ctx, __func__, [&] {
        requireOutput(pCnt, "pCnt");
        *pCnt = listStoreCerts(*ctx, pszIssuerCN ? pszIssuerCN : "");
    });
}

int CLTK_MEDIA_WINS_GetCertDN(CLTK_API_CTX* ctx, int nIndex, int nSize, int* pType, char* pszIssDN,
                              char* pszSubDN) {
    return apiCall(ctx, __func__, [&] {
        requireOutput(pType, "pType");
        requireOutput(pszIssDN, "pszIssDN");
        requireOutput(pszSubDN, "pszSubDN");
        const size_t index = requireListed(*ctx, nIndex);
        if (const auto kind = ctx->pWinsCertKinds[index].text(); kind != kUnknownKind) {
            *pType = kind == kSigningKind ? kSigningPair : kKeyManagementPair;
        }
        copyText(ctx->pWinsIssuerDNs[index].text(), pszIssDN, nSize, "pszIssDN");
        copyText(ctx->pWinsSubjectDNs[index].text(), pszSubDN, nSize, "pszSubDN");
    });
}

int CLTK_MEDIA_WINS_ReadCert(CLTK_API_CTX* ctx, int nIndex, CLTK_BINSTR* pCert) {
    return apiCall(ctx, __func__, [&] {
        requireOutput(pCert, "pCert");
        setOutput(pCert, listedCertificate(*ctx, nIndex).GetEncoded(), "pCert");
    });
}

int CLTK_MEDIA_WINS_ReadPriKey(CLTK_API_CTX* ctx, int nIndex, CLTK_BINSTR* pPriKey) {
    return apiCall(ctx, __func__, [&] {
        requireOutput(pPriKey, "pPriKey");
        CWinCert holder = listedCertificate(*ctx, nIndex);
        ByteString key;
        if (holder.ExportPrivateKey(key) != 0) {
            throw ApiError(kErrKeyRead, printfFormat("개인키를 읽는데 실패하였습니다. (%s)"_ko,
                                                     holder.GetErrorMsg()));
        }
        setOutput(pPriKey, key, "pPriKey");
    });
}

int CLTK_MEDIA_WINS_ReadCaPubs(CLTK_API_CTX* ctx, int nIndex, CLTK_BINSTR* pCaPubs) {
    return apiCall(ctx, __func__, [&] {
        requireOutput(pCaPubs, "pCaPubs");
        const auto issuers = issuersOf(listedCertificate(*ctx, nIndex));
        if (issuers.empty()) {
            throw ApiError(kErrNoIssuerCertificate, "발급자 인증서가 존재하지 않습니다."_ko);
        }
        setOutput(pCaPubs,
                  kitStep(kErrIssuerListNotBuilt, [&] { return kit::makeCaList(issuers); }),
                  "pCaPubs");
    });
}
