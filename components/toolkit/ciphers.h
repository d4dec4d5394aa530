// The toolkit's block ciphers, SEED and Triple DES, over whole messages and over messages that come
// in parts. Like formats.h, this header holds neither the PKI toolkit's names nor OpenSSL's. Every
// failure is a components::Failure.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/bytes.h"
#include "platform/secret.h"

namespace components::toolkit {

using platform::Bytes;
using platform::ByteView;

/// The cipher of an envelope or of symmetric encryption.
struct CipherChoice {
    int algorithm = 2;  // Triple DES.
    int mode = 2;       // CBC.
};

/// A block cipher in CBC with PKCS #7 padding over a message that comes in parts. Every part but
/// the last is a whole number of blocks; the last is padded, or has its padding checked and taken
/// off. A failure is `failure`.
class ChunkCipher {
public:
    ChunkCipher(CipherChoice cipher, ByteView key, ByteView iv, bool encrypt, int failure);
    ~ChunkCipher();
    ChunkCipher(const ChunkCipher&) = delete;
    ChunkCipher& operator=(const ChunkCipher&) = delete;

    platform::SecretBytes update(ByteView blocks);
    platform::SecretBytes finish(ByteView last);

private:
    struct State;
    std::unique_ptr<State> state_;
};

/// Encrypts or decrypts with PKCS #7 padding (none in the stream modes CFB and OFB).
Bytes runCipher(CipherChoice cipher, ByteView key, ByteView iv, ByteView data, bool encrypt);
/// The sizes of key and IV for the cipher.
size_t keySize(CipherChoice cipher);
size_t ivSize(CipherChoice cipher);

}  // namespace components::toolkit
