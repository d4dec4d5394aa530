#include "keystead/cltk/util.h"

#include "keystead/cltk/api_call.h"
#include "keystead/kit/identity.h"
#include "keystead/kit/lists.h"
#include "keystead/kit/names.h"

using namespace keystead;
using namespace keystead::cltk;

namespace {

ByteView requireObjectSet(const CLTK_BINSTR* set) {
    return requireInput(set, "객체 집합을 지정해 주세요."_ko);
}

std::vector<ByteString> objectsOf(ByteView set) {
    return plainStep(kErrBadObjectSet, [&] { return kit::readObjectSet(set); });
}

}  // namespace

int CLTK_UTIL_AddObject(CLTK_API_CTX* ctx, const CLTK_BINSTR* pObj, CLTK_BINSTR* pObjs) {
    return apiCall(ctx, __func__, [&] {
        const ByteView object = requireInput(pObj, "추가할 객체를 지정해 주세요."_ko);
        requireOutput(pObjs, "pObjs");
        auto objects = viewOf(pObjs).empty() ? std::vector<ByteString>() : objectsOf(viewOf(pObjs));
        objects.emplace_back(object);
        setOutput(pObjs,
                  kitStep(kErrObjectSetNotBuilt, [&] { return kit::makeObjectSet(objects); }),
                  "pObjs");
    });
}

int CLTK_UTIL_GetObjectCount(CLTK_API_CTX* ctx, const CLTK_BINSTR* pObjs, int* pCnt) {
    return apiCall(ctx, __func__, [&] {
        const ByteView set = requireObjectSet(pObjs);
        requireOutput(pCnt, "pCnt");
        *pCnt = static_cast<int>(objectsOf(set).size());
    });
}

int CLTK_UTIL_GetObject(CLTK_API_CTX* ctx, const CLTK_BINSTR* pObjs, int nIndex,
                        CLTK_BINSTR* pObj) {
    return apiCall(ctx, __func__, [&] {
        const ByteView set = requireObjectSet(pObjs);
        requireOutput(pObj, "pObj");
        if (nIndex < 0) {
            throw ApiError(kErrBadArgument, "nIndex가 0보다 작습니다."_ko);
        }
        const auto objects = objectsOf(set);
        const size_t index = requireIndex(nIndex, objects.size(), "객체 집합"_ko, "객체"_ko);
        setOutput(pObj, objects[index], "pObj");
    });
}

int CLTK_UTIL_CompareDN(CLTK_API_CTX* ctx, const char* pszDN1, const char* pszDN2) {
    return apiCall(ctx, __func__, [&] {
        const auto first = requireText(pszDN1, "DN1을 지정해 주세요."_ko);
        const auto second = requireText(pszDN2, "DN2을 지정해 주세요."_ko);
        ensure(kit::sameDn(first, second), kErrDifferentDn);
    });
}

int CLTK_VID_GetRandomFromPriKey(CLTK_API_CTX* ctx, const CLTK_BINSTR* pPriKey,
                                 CLTK_BINSTR* pRandom) {
    return apiCall(ctx, __func__, [&] {
        const ByteView key = requirePrivateKey(pPriKey);
        requireOutput(pRandom, "pRandom");
        const auto random =
            kitStep(kErrBadPrivateKey, [&] { return kit::identityRandom(kit::PrivateKey(key)); });
        if (!random) {
            throw ApiError(kErrNoIdentityRandom);
        }
        setOutput(pRandom, *random, "priKey");
    });
}

int CLTK_VID_Verify(CLTK_API_CTX* ctx, const CLTK_BINSTR* pCert, const CLTK_BINSTR* pRandom,
                    const char* pszIDN) {
    return apiCall(ctx, __func__, [&] {
        const ByteView certificate = requireCertificate(pCert);
        const ByteView random = requireInput(pRandom, "랜덤값을 지정해 주세요."_ko);
        const auto idn = requireText(pszIDN, "주민(사업자)등록번호(IDN)를 지정해 주세요."_ko);
        kitStep(kErrBadCertificate, [&] {
            const auto vid = kit::findVid(kit::Certificate(certificate));
            if (!vid) {
                throw ApiError(kErrNoIdentityData);
            }
            ensure(vid->matches(idn, random), kErrNotTheOwner);
        });
    });
}
