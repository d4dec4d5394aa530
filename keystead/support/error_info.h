// The error record that the manager and each storage class keep of their last failure.
#pragma once

#include <array>

#include "keystead/kit/byte_string.h"

namespace keystead {

struct ErrorInfo {
    int code = 0;
    std::array<char, 8> codeText{};
    // The underlying code: of the storage media, the toolkit API or the authority.
    int detail = 0;
    std::array<char, 8> detailText{};
    ByteString message;
    ByteString detailMessage;

    // Each sets the number and its text, of at least four digits.
    void setCode(int value);
    void setDetail(int value);
};

inline void InitErrorInfo(ErrorInfo& info) {
    info = ErrorInfo();
}

}  // namespace keystead
