/*
 * Applies a block cipher to whole messages, keeping the chaining vector from one call to the next
 * so that a message may arrive in pieces. `process` sends the whole blocks to the handler of the
 * mode, then a zero-filled copy of any partial block. Where the cipher's inputs are known in
 * advance, as in counter mode and in decryption with CBC or whole-block CFB, they go to it in
 * batches; the other chained cases go step by step. The feedback and counter modes use the
 * cipher's encryption in both directions.
 */
#include "cryptomodule/cipher/modes.h"

#include <algorithm>

#include "cryptomodule/core/endian.h"

namespace cryptomodule {
namespace {

// Where blocks are independent the cipher gets this many at once, so that it can interleave them.
constexpr size_t kBatchBlocks = 32;

using Block = SecretArray<uint8_t, kLongBlock>;
using Batch = SecretArray<uint8_t, kBatchBlocks * kLongBlock>;

// Each step loads both inputs before it stores, so `out` may be `a` or `b` itself.
void xorBytes(uint8_t* out, const uint8_t* a, const uint8_t* b, size_t size) {
    size_t i = 0;
    for (; i + sizeof(uint64_t) <= size; i += sizeof(uint64_t)) {
        storeLittle(out + i, loadLittle<uint64_t>(a + i) ^ loadLittle<uint64_t>(b + i));
    }
    for (; i < size; ++i) {
        out[i] = a[i] ^ b[i];
    }
}

// Calls work(offset in bytes, blocks) for each batch.
template <typename Work>
void inBatches(size_t blocks, size_t blockSize, Work work) {
    for (size_t done = 0; done < blocks; done += kBatchBlocks) {
        work(done * blockSize, std::min(kBatchBlocks, blocks - done));
    }
}

// Gives each ciphertext block's predecessor, and moves `chain` on to the last block.
void takePredecessors(Batch& predecessors, uint8_t* chain, ByteView ciphertext, size_t blockSize) {
    // With chain V and ciphertext C1 C2 C3 this gives V C1 C2 and leaves C3 in `chain`. The old
    // chain has to be copied before it is overwritten, and there must be at least one block.
    std::copy_n(chain, blockSize, predecessors.data());
    std::ranges::copy(ciphertext.first(ciphertext.size() - blockSize), &predecessors[blockSize]);
    std::ranges::copy(ciphertext.last(blockSize), chain);
}

}  // namespace

void BlockCipher::encryptCbc(uint8_t* chain, const uint8_t* in, uint8_t* out, size_t blocks) const {
    const size_t size = blockSize();
    for (; blocks != 0; --blocks, in += size, out += size) {
        xorBytes(chain, chain, in, size);
        encrypt(chain, chain, 1);
        std::copy_n(chain, size, out);
    }
}

void BlockCipher::decryptCbc(uint8_t* chain, const uint8_t* in, uint8_t* out, size_t blocks) const {
    const size_t size = blockSize();
    Batch predecessors;
    inBatches(blocks, size, [&](size_t at, size_t count) {
        // Has to come before the decryption, which may overwrite the ciphertext in place.
        takePredecessors(predecessors, chain, {in + at, count * size}, size);
        decrypt(in + at, out + at, count);
        xorBytes(out + at, out + at, predecessors.data(), count * size);
    });
}

// `blockSize_` is read from `cipher_`, which is declared first and so already set; the parameter
// has been moved from by then.
ModeCipher::ModeCipher(BlockCipherPtr cipher, const Mode& mode, ByteView vector)
    : cipher_(std::move(cipher)), mode_(mode), blockSize_(cipher_->blockSize()) {
    if (mode.kind != Mode::Ecb) {
        std::ranges::copy(vector.first(blockSize_), vector_.data());
    }
}

void ModeCipher::process(ByteView in, uint8_t* out) {
    processBlocks(in.data(), out, in.size() / blockSize_);
    if (const size_t rest = in.size() % blockSize_; rest != 0) {
        // For 20 bytes and a block of 16, the last 4 are processed with 12 zeros and only 4 bytes
        // are written. The vector moves on as for a whole block, so no further piece may follow.
        Block block;
        std::ranges::copy(in.last(rest), block.data());
        processBlocks(block.data(), block.data(), 1);
        std::copy_n(block.data(), rest, out + (in.size() - rest));
    }
}

void ModeCipher::processBlocks(const uint8_t* in, uint8_t* out, size_t blocks) {
    switch (mode_.kind) {
        case Mode::Ecb:
            return encrypts() ? cipher_->encrypt(in, out, blocks)
                              : cipher_->decrypt(in, out, blocks);
        case Mode::Cbc:
            return encrypts() ? cipher_->encryptCbc(vector_.data(), in, out, blocks)
                              : cipher_->decryptCbc(vector_.data(), in, out, blocks);
        case Mode::Ofb:
            return outputFeedback(in, out, blocks);
        case Mode::Ctr:
            return counter(in, out, blocks);
        case Mode::Cfb:
            if (mode_.segmentBits == 1) {
                return bitFeedback(in, out, blocks * blockSize_);
            }
            // Each input to the cipher here is the ciphertext block before, so all are known at
            // once.
            if (mode_.segmentBits == 0 && !encrypts()) {
                return decryptBlockFeedback(in, out, blocks);
            }
            return cipherFeedback(in, out, blocks * blockSize_);
    }
}

void ModeCipher::outputFeedback(const uint8_t* in, uint8_t* out, size_t blocks) {
    for (; blocks != 0; --blocks, in += blockSize_, out += blockSize_) {
        cipher_->encrypt(vector_.data(), vector_.data(), 1);
        xorBytes(out, in, vector_.data(), blockSize_);
    }
}

void ModeCipher::cipherFeedback(const uint8_t* in, uint8_t* out, size_t size) {
    const size_t segment = mode_.segmentBits == 0 ? blockSize_ : mode_.segmentBits / 8;
    uint8_t* const newest = &vector_[blockSize_ - segment];
    Block keystream;
    for (size_t at = 0; at < size; at += segment) {
        cipher_->encrypt(vector_.data(), keystream.data(), 1);
        std::copy(vector_.data() + segment, vector_.data() + blockSize_, vector_.data());
        xorBytes(keystream.data(), keystream.data(), in + at, segment);
        // The vector takes the ciphertext in either direction. When decrypting that is the input,
        // which must be saved before the next line, since `out` may be the same buffer.
        std::copy_n(encrypts() ? keystream.data() : in + at, segment, newest);
        std::copy_n(keystream.data(), segment, out + at);
    }
}

void ModeCipher::decryptBlockFeedback(const uint8_t* in, uint8_t* out, size_t blocks) {
    Batch keystream;
    inBatches(blocks, blockSize_, [&](size_t at, size_t count) {
        takePredecessors(keystream, vector_.data(), {in + at, count * blockSize_}, blockSize_);
        cipher_->encrypt(keystream.data(), keystream.data(), count);
        xorBytes(out + at, in + at, keystream.data(), count * blockSize_);
    });
}

void ModeCipher::bitFeedback(const uint8_t* in, uint8_t* out, size_t size) {
    Block keystream;
    for (size_t at = 0; at < size; ++at) {
        unsigned result = 0;
        for (int position = 7; position >= 0; --position) {
            cipher_->encrypt(vector_.data(), keystream.data(), 1);
            const unsigned inBit = (in[at] >> position) & 1U;
            const unsigned outBit = inBit ^ (keystream[0] >> 7);
            result |= outBit << position;
            unsigned carry = encrypts() ? outBit : inBit;
            // Shifts the whole vector left by one bit, from its last byte up, with the ciphertext
            // bit entering at the bottom; bit 8 of `carry` is what passes to the next byte.
            for (size_t i = blockSize_; i-- != 0; carry >>= 8) {
                carry |= static_cast<unsigned>(vector_[i]) << 1;
                vector_[i] = static_cast<uint8_t>(carry);
            }
        }
        out[at] = static_cast<uint8_t>(result);
    }
}

void ModeCipher::counter(const uint8_t* in, uint8_t* out, size_t blocks) {
    Batch keystream;
    inBatches(blocks, blockSize_, [&](size_t at, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            std::ranges::copy(vector(), &keystream[i * blockSize_]);
            stepCounter();
        }
        cipher_->encrypt(keystream.data(), keystream.data(), count);
        xorBytes(out + at, in + at, keystream.data(), count * blockSize_);
    });
}

void ModeCipher::stepCounter() {
    const size_t first = mode_.counterBytes == 0 ? 0 : blockSize_ - mode_.counterBytes;
    // Counts as a big-endian number and stops at the first byte that does not wrap to zero. With 4
    // counter bytes, FF FF FF FF becomes 00 00 00 00 and the carry is dropped, so the bytes before
    // them stay unchanged.
    for (size_t i = blockSize_; i-- != first;) {
        if (++vector_[i] != 0) {
            break;
        }
    }
}

}  // namespace cryptomodule
