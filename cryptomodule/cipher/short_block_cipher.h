// A cipher of 8-byte blocks, from a key schedule that has encrypt and decrypt over one block read
// as a big-endian number.
#pragma once

#include "cryptomodule/cipher/block_cipher.h"
#include "cryptomodule/core/endian.h"

namespace cryptomodule {

template <typename Schedule>
class ShortBlockCipher final : public BlockCipher {
public:
    template <typename... Arguments>
    explicit ShortBlockCipher(Arguments... arguments) : schedule_(arguments...) {}

    size_t blockSize() const override { return kShortBlock; }

    void encrypt(const uint8_t* in, uint8_t* out, size_t blocks) const override {
        for (; blocks != 0; --blocks, in += kShortBlock, out += kShortBlock) {
            storeBig(out, schedule_.encrypt(loadBig<uint64_t>(in)));
        }
    }

    void decrypt(const uint8_t* in, uint8_t* out, size_t blocks) const override {
        for (; blocks != 0; --blocks, in += kShortBlock, out += kShortBlock) {
            storeBig(out, schedule_.decrypt(loadBig<uint64_t>(in)));
        }
    }

private:
    Schedule schedule_;
};

}  // namespace cryptomodule
