// The steps between a private key and its protected form, shared by the key functions and the
// media. They fail by throwing ApiError.
#pragma once

#include <string_view>

#include "keystead/cltk/algorithms.h"
#include "keystead/cltk/api_call.h"
#include "keystead/kit/key_file.h"

namespace keystead::cltk {

inline kit::Cipher keyCipherByNumber(int number) {
    ensure(number != kRc4, kErrUnsupportedCipher);
    return cipherByNumber(number).cipher;
}

inline kit::PrivateKey decodeKey(ByteView encoding) {
    return plainStep(kErrBadPrivateKey, [&] { return kit::PrivateKey(encoding); });
}

inline kit::OpenedKeyFile openKey(ByteView file, std::string_view password) {
    try {
        return kit::openKeyFile(file, platform::asBytes(password));
    } catch (const kit::Error& error) {
        ensure(error.reason() != kit::Reason::WrongKeyPassword, kErrWrongKeyPassword);
        throw ApiError::fromKit(kErrBadEncryptedKey, error);
    }
}

template <class Protection>
ByteString protectKey(const kit::PrivateKey& key, std::string_view password,
                      const Protection& protection) {
    return kitStep(kErrKeyNotEncrypted,
                   [&] { return kit::makeKeyFile(key, platform::asBytes(password), protection); });
}

}  // namespace keystead::cltk
