// One call of a block cipher through the C interface. Each cipher has its own rules for keys,
// vectors, modes and partial blocks, and callers rely on them; they are all here.
#pragma once

#include <optional>

#include "cryptomodule/api/codes.h"
#include "cryptomodule/api/records.h"
#include "cryptomodule/cipher/modes.h"

namespace cryptomodule {

// Throws Error(CRYPT_ERR_UNKNOWN_ALGORITHM) for anything but the number of a block cipher.
size_t blockSizeOf(AlgorithmID cipher);

class BlockCall {
public:
    // Checks the arguments for an input of `length` bytes, padding included, and throws an Error
    // for the first fault. Nothing is written before that.
    BlockCall(AlgorithmID cipher, const _KOctetString* in, size_t length, const _KOctetString* key,
              uint32_t operation, const CipherIV* iv);

    // Transforms the input as it is, and returns the output's length.
    size_t run(ByteView in, uint8_t* out);

    // Transforms whole blocks and then a last piece, and returns the output's length.
    size_t run(ByteView blocks, ByteView last, uint8_t* out);

private:
    bool takesPartialBlocks() const;
    bool reportsWholeBlocks() const;

    AlgorithmID id_;
    uint32_t operation_;
    const CipherIV* iv_;
    std::optional<ModeCipher> cipher_;  // Empty when there is no block to transform.
};

}  // namespace cryptomodule
