// A toolkit context that lives as long as this object. When it could not be made it is null, and
// every toolkit call on it gives kErrNoContext.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "keystead/cltk/api_call.h"
#include "keystead/cltk/context.h"
#include "keystead/cltk/operation_names.h"
#include "keystead/cltk/pkcs11/token_info.h"
#include "keystead/support/error_info.h"

namespace keystead {

struct TokenSlot {
    uint32_t id = 0;
    TokenInfo info{};
    // The toolkit's code and text when the token did not tell about itself.
    int failure = 0;
    std::string failureText;
};

class ToolkitContext {
public:
    explicit ToolkitContext(const std::string& homeFolder) { init(homeFolder); }
    ~ToolkitContext() { release(); }
    ToolkitContext(const ToolkitContext&) = delete;
    ToolkitContext& operator=(const ToolkitContext&) = delete;

    int init(const std::string& homeFolder) { return CLTK_API_Init(&context_, homeFolder.c_str()); }
    int release() { return CLTK_API_Final(&context_); }

    operator CLTK_API_CTX*() const { return context_; }

    // The text of the last call's failure, as a buffer of that size takes it; empty after a
    // success.
    std::string errorText(int bufferSize = 1024) const;

    // A whole record, whose detail message is that text.
    ErrorInfo errorRecord(int code, std::string_view text, int detail, int bufferSize = 1024) const;

    // Runs a step of the toolkit's C++ on the context, which keeps its failure as the flat function
    // `operation` would keep it, and returns the step's code: the one place where the storage layer
    // and the manager's flows turn an ApiError into a code.
    template <class Step>
    int run(const char* operation, Step&& step) const {
        return cltk::apiCall(context_, operation, [&] { step(*context_); });
    }

    // Loads a card library or a token driver, in place of one that is still loaded.
    int loadLibrary(const std::string& path) const;
    // Loads that library only when none is loaded.
    int loadMedia(const std::string& path) const;
    int unloadLibrary() const;

    // The loaded driver's slots. Blank tokens are left out as long as there is another.
    int listSlots(std::vector<TokenSlot>& slots) const;
    int openSession(const TokenSlot& slot, const ByteString& pin,
                    const std::string& driverPath) const;

    // Calls a CLTK_CERT_Get... function with a buffer of that size; a failure leaves `text` alone.
    using TextGetter = int(CLTK_API_CTX*, int, char*);
    int readText(TextGetter* getter, int bufferSize, std::string& text) const;
    int readValidity(std::string& notBefore, std::string& notAfter) const;

    int readCertificate(const std::string& path, ByteString& certificate) const;

private:
    CLTK_API_CTX* context_ = nullptr;
};

}  // namespace keystead
