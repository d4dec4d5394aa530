// What the token functions tell about slots and tokens.
#pragma once

#include <cstdint>

namespace keystead {

// The length of a caller's slot array. More slots with a token than this are a failure.
inline constexpr int kMaxTokenSlots = 5;

struct TokenInfo {
    char label[33];  // Both padded with blanks, as the driver gives them.
    char model[17];
    // UINT32_MAX where the token does not tell.
    uint32_t totalPublicMemory;
    uint32_t freePublicMemory;
    uint32_t totalPrivateMemory;
    uint32_t freePrivateMemory;
    // False for a blank token, on which no session can be opened.
    bool initialised;
};

// The kinds of certificate and key pair, as the API numbers them.
inline constexpr int kTokenSignKind = 1;
inline constexpr int kTokenKmKind = 2;

}  // namespace keystead
