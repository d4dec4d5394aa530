// A keyed block cipher, and the functions that make one. The caller checks the key's length.
// An object owns its key schedule, wipes it at the end, and never changes after it is made.
#pragma once

#include <memory>

#include "cryptomodule/core/bytes.h"

namespace cryptomodule {

inline constexpr size_t kShortBlock = 8;
inline constexpr size_t kLongBlock = 16;

// Lengths count blocks. `out` is either `in` itself or does not overlap it.
class BlockCipher {
public:
    virtual ~BlockCipher() = default;

    virtual size_t blockSize() const = 0;
    virtual void encrypt(const uint8_t* in, uint8_t* out, size_t blocks) const = 0;
    virtual void decrypt(const uint8_t* in, uint8_t* out, size_t blocks) const = 0;

    // CBC, which leaves the last ciphertext block in `chain`. It is here because a cipher that is
    // fast enough gains much by keeping the chain in registers.
    virtual void encryptCbc(uint8_t* chain, const uint8_t* in, uint8_t* out, size_t blocks) const;
    virtual void decryptCbc(uint8_t* chain, const uint8_t* in, uint8_t* out, size_t blocks) const;
};

using BlockCipherPtr = std::unique_ptr<const BlockCipher>;

BlockCipherPtr makeSeed(ByteView key);       // 16 bytes.
BlockCipherPtr makeAria(ByteView key);       // 16, 24 or 32 bytes.
BlockCipherPtr makeAes(ByteView key);        // 16, 24 or 32 bytes.
BlockCipherPtr makeDes(ByteView key);        // 8 bytes.
BlockCipherPtr makeTripleDes(ByteView key);  // 8, 16 or 24 bytes, for one, two or three keys.
BlockCipherPtr makeBlowfish(ByteView key);   // At least 1 byte.
BlockCipherPtr makeRc2(ByteView key, size_t effectiveBits);  // 1 to 128 bytes, 1 to 1024 bits.

}  // namespace cryptomodule
