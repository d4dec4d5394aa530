// Symmetric encryption: the block ciphers in CBC mode, and RC4. Failures, wrong padding and wrong
// key or IV lengths among them, are kit::Errors.
#pragma once

#include "keystead/kit/byte_string.h"
#include "keystead/kit/der.h"
#include "keystead/kit/oids.h"

namespace keystead::kit {

// The numbers are those that an API context keeps in `nSymAlg` and `nSymMode`.
enum class Cipher {
    Des = 3000,
    TwoKeyTripleDes = 3010,
    TripleDes = 3011,
    Seed = 3020,
    Rc2 = 3040,
    Rc4 = 3060,
    Aes = 3080,
    Aria = 3090,
};
inline constexpr int kCbcMode = 4;

enum class Padding {
    Pkcs5,         // k bytes of value k
    CountLessOne,  // k bytes of value k - 1
    None,
};

struct CipherKey {
    Cipher cipher = Cipher::Seed;
    ByteString key;  // RC2 has as many effective bits as the key has bits.
    ByteString iv;
};

// For RC2 and RC4, which take other lengths too, the usual 16.
size_t keySize(Cipher cipher);
size_t ivSize(Cipher cipher);
CipherKey randomKey(Cipher cipher);

ByteString encrypt(const CipherKey& key, ByteView data, Padding padding = Padding::Pkcs5);
ByteString decrypt(const CipherKey& key, ByteView data, Padding padding = Padding::Pkcs5);

// As above, and on success `state` moves on, so that the next call continues this one: the IV
// becomes the last cipher block, and an RC4 key becomes the generator's state.
ByteString encryptChained(CipherKey& state, ByteView data, Padding padding);
ByteString decryptChained(CipherKey& state, ByteView data, Padding padding);

// The DER AlgorithmIdentifier with the IV; only for DES, triple DES, SEED, ARIA and AES.
ByteString cipherAlgorithm(Cipher cipher, ByteView iv);

struct CipherParameters {
    Cipher cipher = Cipher::Seed;
    ByteString iv;
    size_t keySize = 0;  // 0 for RC2 parameters that name none.
};
// Reads the identifiers above and that of RC2.
CipherParameters readCipherAlgorithm(const der::Algorithm& algorithm);

}  // namespace keystead::kit
