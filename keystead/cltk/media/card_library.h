// The three functions of the card storage library that a context has loaded, for one PIN. It
// borrows the library and the PIN, and throws ApiError when the library or a function is missing.
#pragma once

#include <string>

#include "keystead/cltk/context.h"

namespace keystead::cltk {

class CardLibrary {
public:
    static constexpr const char* kRead = "PKI_STORAGE_Read";
    static constexpr const char* kWrite = "PKI_STORAGE_Write";
    static constexpr const char* kDelete = "PKI_STORAGE_Delete";

    struct [[nodiscard]] Reply {
        const char* function;
        int status;
        std::string message;
        ByteString data;

        bool isMissing() const;
        // Throws unless the call succeeded: `code`, or that of an absent card or a wrong PIN.
        void check(int code, const std::string& text) const;
        void check(int code) const { check(code, standardText(code)); }
    };

    // `needed` is the function without which the caller cannot even begin.
    CardLibrary(const CLTK_API_CTX& ctx, const char* pin, const char* needed);

    Reply read(int item, size_t capacity) const;
    Reply write(int item, ByteView data) const;
    Reply remove(int item) const;

private:
    template <class Function>
    Function* find(const char* name) const;
    template <class Function, class... Arguments>
    Reply call(const char* name, int item, Arguments... arguments) const;

    const platform::SharedLibrary* library_;
    const char* pin_;
};

}  // namespace keystead::cltk
