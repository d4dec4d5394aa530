// The modes of operation of SP 800-38A over any block cipher.
#pragma once

#include "cryptomodule/cipher/block_cipher.h"

namespace cryptomodule {

enum class Direction { Encrypt, Decrypt };

struct Mode {
    enum Kind { Ecb, Cbc, Ofb, Cfb, Ctr };

    Kind kind = Ecb;
    Direction direction = Direction::Encrypt;
    size_t segmentBits = 0;   // CFB: 1, 8, 16, 32 or 64; 0 is a whole block.
    size_t counterBytes = 0;  // CTR: how many of the vector's last bytes count; 0 is all.
};

// One message on its way through a cipher, in one piece or several.
class ModeCipher {
public:
    // `vector` has at least one block, except in ECB.
    ModeCipher(BlockCipherPtr cipher, const Mode& mode, ByteView vector);

    // Writes in.size() bytes to `out`, which is either in's own buffer or does not overlap it. Only
    // the last piece may end in a partial block; that block is filled with zeros and cut again.
    void process(ByteView in, uint8_t* out);

    // The vector for the next block.
    ByteView vector() const { return {vector_.data(), blockSize_}; }

private:
    bool encrypts() const { return mode_.direction == Direction::Encrypt; }
    void processBlocks(const uint8_t* in, uint8_t* out, size_t blocks);
    void outputFeedback(const uint8_t* in, uint8_t* out, size_t blocks);
    void cipherFeedback(const uint8_t* in, uint8_t* out, size_t size);
    void decryptBlockFeedback(const uint8_t* in, uint8_t* out, size_t blocks);
    void bitFeedback(const uint8_t* in, uint8_t* out, size_t size);
    void counter(const uint8_t* in, uint8_t* out, size_t blocks);
    void stepCounter();

    BlockCipherPtr cipher_;
    Mode mode_;
    size_t blockSize_;
    SecretArray<uint8_t, kLongBlock> vector_;
};

}  // namespace cryptomodule
