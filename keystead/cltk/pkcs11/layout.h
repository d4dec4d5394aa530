// How a subscriber's objects are named and marked on a token. Other programs read these labels.
#pragma once

#include <string>

#include "keystead/cltk/pkcs11/cryptoki.h"
#include "keystead/kit/keys.h"

namespace keystead::cltk::pkcs11 {

inline constexpr char kApplication[] = "Licensed PKI Application";

// `role` is "CERT", "PUB_KEY" or "PRI_KEY".
inline std::string labelOf(CCryptoki::Kind kind, const char* role, ByteView keyId) {
    return (kind == CCryptoki::Kind::Km ? "KM_" : "SIGN_") + std::string(role) + "=" +
           platform::toHex(keyId);
}

inline std::string randomLabel(ByteView keyId) {
    return "R4VID=" + platform::toHex(keyId);
}

using kit::rsaPublicKey;

}  // namespace keystead::cltk::pkcs11
