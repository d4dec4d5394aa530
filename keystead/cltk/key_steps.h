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

// How the toolkit tells of a key file that the kit did not open: a wrong password, or a file that
// no password opens.
inline ApiError keyRefusal(const kit::Error& error) {
    return error.reason() == kit::Reason::WrongKeyPassword
               ? ApiError(kErrWrongKeyPassword)
               : ApiError::fromKit(kErrBadEncryptedKey, error);
}

inline kit::OpenedKeyFile openKey(ByteView file, std::string_view password) {
    try {
        return kit::openKeyFile(file, platform::asBytes(password));
    } catch (const kit::Error& error) {
        throw keyRefusal(error);
    }
}

template <class Protection>
ByteString protectKey(const kit::PrivateKey& key, std::string_view password,
                      const Protection& protection) {
    return kitStep(kErrKeyNotEncrypted,
                   [&] { return kit::makeKeyFile(key, platform::asBytes(password), protection); });
}

}  // namespace keystead::cltk
