// Key files: a PrivateKeyInfo under a password, as a PKCS #8 EncryptedPrivateKeyInfo. Salt and IV
// follow from the password and the key, so the same inputs give the same file. Failures are
// kit::Errors.
#pragma once

#include <string>

#include "keystead/kit/cipher.h"
#include "keystead/kit/keys.h"

namespace keystead::kit {

// How a key file is protected, apart from its salt.
struct KeyProtection {
    std::string scheme;
    int64_t iterations = 0;
    // For PBES2 only, as they are encoded: the PBKDF2 parameters behind the count, and the cipher.
    std::vector<ByteString> derivationOptions;
    ByteString cipherAlgorithm;
    // For the scheme with a fixed IV: the file has the IV of other programs, which try no other.
    bool foreignIv = false;
};

struct OpenedKeyFile {
    PrivateKey key;
    KeyProtection protection;
};

// PBES2 with DES, triple DES, SEED or ARIA.
ByteString makeKeyFile(const PrivateKey& key, ByteView password, Cipher cipher);
// In the form that another file had.
ByteString makeKeyFile(const PrivateKey& key, ByteView password, const KeyProtection& protection);

// Reads PBES2, PBES1 and the two national SEED forms. Fails with WrongKeyPassword when the file is
// well formed but does not decrypt to a key.
OpenedKeyFile openKeyFile(ByteView file, ByteView password);

}  // namespace keystead::kit
