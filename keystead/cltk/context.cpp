#include "keystead/cltk/context.h"

#include "keystead/cltk/api_call.h"

using namespace keystead::cltk;

std::unique_ptr<CLTK_API_CTX> keystead::cltk::makeContext(std::string_view homeFolder) {
    if (homeFolder.empty()) {
        throw ApiError(kErrNoHomeFolder, "");
    }
    if (homeFolder.ends_with('\\') || homeFolder.ends_with('/')) {
        homeFolder.remove_suffix(1);
    }
    auto context = std::make_unique<CLTK_API_CTX>();
    context->pszHomeDir = homeFolder;
    return context;
}

void keystead::cltk::setConfigFile(CLTK_API_CTX& ctx, std::string_view path) {
    ctx.pszConfFilePath = requireText(path, standardText(kErrNoConfigFile));
}

int CLTK_API_Init(CLTK_API_CTX** ppCtx, const char* pszHomeDir) {
    if (!ppCtx) {
        return kErrBadArgument;
    }
    if (*ppCtx) {
        return kErrContextExists;
    }
    try {
        *ppCtx = makeContext(pszHomeDir ? pszHomeDir : "").release();
        return kOk;
    } catch (const ApiError& error) {
        return error.code();
    } catch (const std::bad_alloc&) {
        return kErrOutOfMemory;
    }
}

int CLTK_API_Final(CLTK_API_CTX** ppCtx) {
    if (ppCtx) {
        delete *ppCtx;
        *ppCtx = nullptr;
    }
    return kOk;
}

int CLTK_API_GetErrorMsg(CLTK_API_CTX* ctx, int nSize, char* pszErrMsg) {
    if (!ctx) {
        return kErrNoContext;
    }
    if (!pszErrMsg) {
        return kErrBadArgument;
    }
    if (!ctx->pszErrMsg) {
        return kErrNoErrorText;
    }
    if (nSize < 1) {
        return kErrBufferTooSmall;
    }
    const size_t copied = ctx->pszErrMsg->copy(pszErrMsg, static_cast<size_t>(nSize) - 1);
    pszErrMsg[copied] = '\0';
    return copied == ctx->pszErrMsg->size() ? kOk : kErrBufferTooSmall;
}

int CLTK_API_SetConfFile(CLTK_API_CTX* ctx, const char* pszConfFilePath) {
    return apiCall(ctx, __func__, [&] {
        requireText(pszConfFilePath, standardText(kErrNoConfigFile));
        setConfigFile(*ctx, pszConfFilePath);
    });
}
