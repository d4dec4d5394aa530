// What every CLTK_ function is made of. Its body checks arguments and throws ApiError; apiCall()
// turns that into the stored error and the result code.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "keystead/cltk/binstr.h"
#include "keystead/cltk/context.h"
#include "keystead/cltk/result_codes.h"
#include "keystead/kit/error.h"
#include "platform/code_page.h"
#include "platform/format.h"

namespace keystead::cltk {

// A failure with its code; what() is its CP949 text without the operation's name.
class ApiError : public std::runtime_error {
public:
    // With the code's standard text.
    explicit ApiError(int code) : ApiError(code, standardText(code)) {}
    ApiError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    ApiError(const ApiError&) = default;
    ApiError& operator=(const ApiError&) = default;
    ~ApiError() override;

    // With the code's standard text, its placeholders filled.
    template <class... Values>
    static ApiError filled(int code, const Values&... values) {
        return {code, platform::printfFormat(standardText(code), values...)};
    }

    static ApiError fromKit(int code, const kit::Error& cause) {
        return fromKit(code, standardText(code), cause.what());
    }
    static ApiError fromKit(int code, const std::string& message, std::string_view kitMessage);
    static ApiError fromLdap(int code, const std::string& message, int result,
                             std::string_view detail);
    static ApiError fromLibrary(int code, const std::string& message, std::string_view function,
                                int result, std::string_view detail);

    int code() const { return code_; }

private:
    int code_;
};

// `operation` may be null: the text then has no "[name] " before it. An error without a text
// stores only its code.
void setApiError(CLTK_API_CTX& ctx, const char* operation, const ApiError& error);
// The text that setApiError() stores for that error; empty for an error without a text.
std::string failureText(const char* operation, const ApiError& error);
void clearApiError(CLTK_API_CTX& ctx);

// The exception that is being handled, as an ApiError.
ApiError currentError();
// Stores the exception that is being handled, and returns its code.
int storeCurrentException(CLTK_API_CTX& ctx, const char* operation);

template <class Body>
int apiCall(CLTK_API_CTX* ctx, const char* operation, Body&& body) {
    if (!ctx) {
        return kErrNoContext;
    }
    clearApiError(*ctx);
    try {
        body();
        return kOk;
    } catch (const std::exception&) {
        return storeCurrentException(*ctx, operation);
    }
}

// Runs a step of the kit; its failure becomes `code` with the kit's message behind the text.
template <class Step>
decltype(auto) kitStep(int code, const std::string& message, Step&& step) {
    try {
        return step();
    } catch (const kit::Error& error) {
        throw ApiError::fromKit(code, message, error.what());
    }
}

template <class Step>
decltype(auto) kitStep(int code, Step&& step) {
    try {
        return step();
    } catch (const kit::Error& error) {
        throw ApiError::fromKit(code, error);
    }
}

// The same where the kit's message is not shown.
template <class Step>
decltype(auto) plainStep(int code, Step&& step) {
    try {
        return step();
    } catch (const kit::Error&) {
        throw ApiError(code);
    }
}

inline void ensure(bool condition, int code) {
    if (!condition) {
        throw ApiError(code);
    }
}

// Whether an optional text is there.
inline bool isGiven(const char* text) {
    return text && *text != '\0';
}

// These fail with kErrBadArgument and `request`, or a text that names the pointer.
ByteView requireInput(const CLTK_BINSTR* record, const std::string& request);
std::string_view requireText(const char* text, const std::string& request);
void requireOutput(const void* pointer, const char* name);

// Fails with kErrIndexOutOfRange and a text that names the set and its kind of element.
size_t requireIndex(int index, size_t count, const std::string& set, const std::string& element);

// The usual requests for a certificate, a private key and a password.
ByteView requireCertificate(const CLTK_BINSTR* record);
ByteView requirePrivateKey(const CLTK_BINSTR* record);
std::string_view requirePassword(const char* text);

// The same for the C++ functions, which take bytes and texts in place of records and pointers.
inline ByteView requireInput(ByteView bytes, const std::string& request) {
    if (bytes.empty()) {
        throw ApiError(kErrBadArgument, request);
    }
    return bytes;
}
inline std::string_view requireText(std::string_view text, const std::string& request) {
    if (text.empty()) {
        throw ApiError(kErrBadArgument, request);
    }
    return text;
}

void setOutput(CLTK_BINSTR* record, ByteView bytes, const char* name);
// Fails, leaving the buffer alone, unless it has room for the text, its terminator and `spare`.
void copyText(std::string_view text, char* buffer, int size, const char* name, size_t spare = 0);
// Zeroes a field of fixed size and copies in as much of the text as fits.
void fillField(std::string_view text, char* field, size_t size);
// Seconds for an int output; times that it cannot hold become its limits.
int clampedSeconds(int64_t seconds);

}  // namespace keystead::cltk
