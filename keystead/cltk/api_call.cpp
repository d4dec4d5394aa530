#include "keystead/cltk/api_call.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace keystead::cltk {
using platform::printfFormat;

ApiError currentError() {
    try {
        throw;
    } catch (const ApiError& error) {
        return error;
    } catch (const kit::Error& error) {
        return {error.code(), printfFormat("<kitlib> %s", error.what())};
    } catch (const std::bad_alloc&) {
        return ApiError(kErrOutOfMemory);
    } catch (const std::exception& error) {
        return {static_cast<int>(kit::Reason::Failed), error.what()};
    }
}

ApiError::~ApiError() = default;

ApiError ApiError::fromKit(int code, const std::string& message, std::string_view kitMessage) {
    return {code, printfFormat("%s <kitlib> %s", message, kitMessage)};
}

ApiError ApiError::fromLdap(int code, const std::string& message, int result,
                            std::string_view detail) {
    return {code, printfFormat("%s <ldaplib> errcode=0x%x,msg=%s", message, result, detail)};
}

ApiError ApiError::fromLibrary(int code, const std::string& message, std::string_view function,
                               int result, std::string_view detail) {
    return {code, printfFormat("%s <dynamiclib> fnc=%s,errcode=0x%x,msg=%s", message, function,
                               result, detail)};
}

void setApiError(CLTK_API_CTX& ctx, const char* operation, const ApiError& error) {
    ctx.nErrCode = error.code();
    if (std::string text = failureText(operation, error); !text.empty()) {
        ctx.pszErrMsg = std::move(text);
    }
}

std::string failureText(const char* operation, const ApiError& error) {
    const std::string text = error.what();
    return operation && !text.empty() ? printfFormat("[%s] %s", operation, text) : text;
}

void clearApiError(CLTK_API_CTX& ctx) {
    ctx.nErrCode = kOk;
    ctx.pszErrMsg.reset();
}

int storeCurrentException(CLTK_API_CTX& ctx, const char* operation) {
    try {
        setApiError(ctx, operation, currentError());
    } catch (const std::bad_alloc&) {
        ctx.nErrCode = kErrOutOfMemory;
    }
    return ctx.nErrCode;
}

ByteView requireInput(const CLTK_BINSTR* record, const std::string& request) {
    const ByteView bytes = viewOf(record);
    if (bytes.empty()) {
        throw ApiError(kErrBadArgument, request);
    }
    return bytes;
}

std::string_view requireText(const char* text, const std::string& request) {
    if (!text || *text == '\0') {
        throw ApiError(kErrBadArgument, request);
    }
    return text;
}

void requireOutput(const void* pointer, const char* name) {
    if (!pointer) {
        throw ApiError(kErrBadArgument, printfFormat("%s의 포인터가 NULL입니다."_ko, name));
    }
}

size_t requireIndex(int index, size_t count, const std::string& set, const std::string& element) {
    if (index < 0 || std::cmp_greater_equal(index, count)) {
        throw ApiError::filled(kErrIndexOutOfRange, set, static_cast<int>(count), element, index,
                               element);
    }
    return static_cast<size_t>(index);
}

ByteView requireCertificate(const CLTK_BINSTR* record) {
    return requireInput(record, "인증서를 지정해 주세요."_ko);
}

ByteView requirePrivateKey(const CLTK_BINSTR* record) {
    return requireInput(record, "개인키를 지정해 주세요."_ko);
}

std::string_view requirePassword(const char* text) {
    return requireText(text, "비밀번호를 지정해 주세요"_ko);
}

void setOutput(CLTK_BINSTR* record, ByteView bytes, const char* name) {
    const int result =
        std::in_range<int>(bytes.size())
            ? CLTK_BINSTR_SetData(bytes.data(), static_cast<int>(bytes.size()), record)
            : kErrOutOfMemory;
    if (result != kOk) {
        throw ApiError(result, printfFormat("CLTK_BINSTR_SetData : %s", name));
    }
}

void copyText(std::string_view text, char* buffer, int size, const char* name, size_t spare) {
    requireOutput(buffer, name);
    const size_t needed = text.size() + 1 + spare;
    if (std::cmp_less(size, needed)) {
        throw ApiError::filled(kErrBufferTooSmall, name, static_cast<int>(needed));
    }
    fillField(text, buffer, text.size() + 1);
}

void fillField(std::string_view text, char* field, size_t size) {
    std::fill_n(field, size, '\0');
    text.copy(field, size - 1);
}

int clampedSeconds(int64_t seconds) {
    return static_cast<int>(std::clamp<int64_t>(seconds, INT_MIN, INT_MAX));
}

}  // namespace keystead::cltk
