#include "keystead/cltk/media/media.h"

#include "keystead/cltk/api_call.h"
#include "keystead/cltk/library_loader.h"

using namespace keystead;
using namespace keystead::cltk;

void cltk::loadMedia(CLTK_API_CTX& ctx, std::string_view libraryPath, uint8_t option) {
    if (libraryPath.empty()) {
        throw ApiError(kErrBadArgument, "라이브러리 경로를 지정해 주세요."_ko);
    }
    ensure(!ctx.hMediaLib, kErrLibraryAlreadyLoaded);
    ctx.hMediaLib = loadLibrary(libraryPath);
    ctx.nMediaOption = option;
}

void cltk::unloadMedia(CLTK_API_CTX& ctx) {
    // Without a library the session is one that a token service has lent.
    if (ctx.hMediaLib) {
        ctx.pCryptoki.reset();
        ctx.hMediaLib.reset();
    }
    ctx.nMediaOption = 0;
}

int CLTK_MEDIA_Load(CLTK_API_CTX* ctx, const char* pszLibPath, uint8_t nOption) {
    return apiCall(ctx, __func__, [&] { loadMedia(*ctx, pszLibPath ? pszLibPath : "", nOption); });
}

int CLTK_MEDIA_Unload(CLTK_API_CTX* ctx) {
    return apiCall(ctx, __func__, [&] { unloadMedia(*ctx); });
}
