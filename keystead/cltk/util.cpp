/*
 * Handles object sets held in one encoded buffer, compares distinguished names, and checks that a
 * registration number belongs to a certificate. The functions in the namespace throw ApiError and
 * serve C++ callers; the exported ones run inside apiCall(), check their pointers and copy results
 * out. A set has no decoded form between calls: each call reads it anew, and adding an object
 * encodes the whole set again. The identity check takes the random value that can be read from the
 * subscriber's private key.
 */
#include "keystead/cltk/util.h"

#include "keystead/cltk/api_call.h"
#include "keystead/kit/identity.h"
#include "keystead/kit/lists.h"
#include "keystead/kit/names.h"

using namespace keystead;
using namespace keystead::cltk;

namespace {

const std::string kNoObjectSet = "객체 집합을 지정해 주세요."_ko;

ByteView requireObjectSet(const CLTK_BINSTR* set) {
    return requireInput(set, kNoObjectSet);
}

std::vector<ByteString> objectsOf(ByteView set) {
    return plainStep(kErrBadObjectSet, [&] { return kit::readObjectSet(set); });
}

const std::string kNoFirstDn = "DN1을 지정해 주세요."_ko;
const std::string kNoSecondDn = "DN2을 지정해 주세요."_ko;
const std::string kNoRandom = "랜덤값을 지정해 주세요."_ko;
const std::string kNoIdn = "주민(사업자)등록번호(IDN)를 지정해 주세요."_ko;

}  // namespace

namespace keystead::cltk {

ByteString objectAt(ByteView set, int index) {
    requireInput(set, kNoObjectSet);
    // Tested before the set is decoded and before the index meets the unsigned object count, so a
    // negative index gets a text of its own.
    if (index < 0) {
        throw ApiError(kErrBadArgument, "nIndex가 0보다 작습니다."_ko);
    }
    auto objects = objectsOf(set);
    // requireIndex() has to accept the index before it reaches the subscript. The object can be
    // moved out because the decoded vector is local.
    return std::move(objects[requireIndex(index, objects.size(), "객체 집합"_ko, "객체"_ko)]);
}

void requireSameDn(std::string_view first, std::string_view second) {
    requireText(first, kNoFirstDn);
    requireText(second, kNoSecondDn);
    ensure(kit::sameDn(first, second), kErrDifferentDn);
}

ByteString identityRandomOf(ByteView privateKey) {
    const ByteView key = requireInput(privateKey, "개인키를 지정해 주세요."_ko);
    auto random =
        kitStep(kErrBadPrivateKey, [&] { return kit::identityRandom(kit::PrivateKey(key)); });
    // An empty result means a readable key that carries no random value, which is kept apart from
    // the decoding failure above.
    if (!random) {
        throw ApiError(kErrNoIdentityRandom);
    }
    return std::move(*random);
}

void requireIdentity(ByteView certificate, ByteView random, std::string_view idn) {
    requireInput(certificate, "인증서를 지정해 주세요."_ko);
    requireInput(random, kNoRandom);
    requireText(idn, kNoIdn);
    // The two findings inside are thrown as ApiError with their own codes. They depend on
    // kitStep() turning only the kit's errors into kErrBadCertificate.
    kitStep(kErrBadCertificate, [&] {
        const auto vid = kit::findVid(kit::Certificate(certificate));
        if (!vid) {
            throw ApiError(kErrNoIdentityData);
        }
        // The number and the random value are tested together, so the right number with another
        // key's random value fails just like a wrong number.
        ensure(vid->matches(idn, random), kErrNotTheOwner);
    });
}

}  // namespace keystead::cltk

int CLTK_UTIL_AddObject(CLTK_API_CTX* ctx, const CLTK_BINSTR* pObj, CLTK_BINSTR* pObjs) {
    return apiCall(ctx, __func__, [&] {
        const ByteView object = requireInput(pObj, "추가할 객체를 지정해 주세요."_ko);
        requireOutput(pObjs, "pObjs");
        // `pObjs` is input and output at once. An empty one starts a new set, and anything else
        // must decode as a set, or the call fails with the buffer not yet rewritten. The object is
        // appended without a search for an equal one.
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
        setOutput(pObj, objectAt(set, nIndex), "pObj");
    });
}

int CLTK_UTIL_CompareDN(CLTK_API_CTX* ctx, const char* pszDN1, const char* pszDN2) {
    return apiCall(ctx, __func__, [&] {
        // The pointers are checked here because a string_view must not be built from null. The
        // check inside requireSameDn() serves its C++ callers.
        const auto first = requireText(pszDN1, kNoFirstDn);
        requireSameDn(first, requireText(pszDN2, kNoSecondDn));
    });
}

int CLTK_VID_GetRandomFromPriKey(CLTK_API_CTX* ctx, const CLTK_BINSTR* pPriKey,
                                 CLTK_BINSTR* pRandom) {
    return apiCall(ctx, __func__, [&] {
        const ByteView key = requirePrivateKey(pPriKey);
        requireOutput(pRandom, "pRandom");
        setOutput(pRandom, identityRandomOf(key), "priKey");
    });
}

int CLTK_VID_Verify(CLTK_API_CTX* ctx, const CLTK_BINSTR* pCert, const CLTK_BINSTR* pRandom,
                    const char* pszIDN) {
    // A null number becomes an empty text, which requireIdentity() then refuses with its own
    // message.
    return apiCall(ctx, __func__,
                   [&] { requireIdentity(viewOf(pCert), viewOf(pRandom), pszIDN ? pszIDN : ""); });
}
