#include "keystead/cltk/context.h"

#include "keystead/cltk/api_call.h"

using namespace keystead::cltk;

int CLTK_API_Init(CLTK_API_CTX** ppCtx, const char* pszHomeDir) {
    if (!ppCtx) {
        return kErrBadArgument;
    }
    if (*ppCtx) {
        return kErrContextExists;
    }
    std::string_view folder = pszHomeDir ? pszHomeDir : "";
    if (folder.empty()) {
        return kErrNoHomeFolder;
    }
    if (folder.ends_with('\\') || folder.ends_with('/')) {
        folder.remove_suffix(1);
    }
    try {
        auto context = std::make_unique<CLTK_API_CTX>();
        context->pszHomeDir = folder;
        *ppCtx = context.release();
        return kOk;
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
        ctx->pszConfFilePath = requireText(pszConfFilePath, standardText(kErrNoConfigFile));
    });
}
