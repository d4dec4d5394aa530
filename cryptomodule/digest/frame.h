// The Merkle-Damgard frame that all six digests share: buffering, length and padding.
//
// A digest supplies Word, kInitial (its chaining words), kSize, kOrder and
// compress(chain, blocks, count). A block is sixteen words.
#pragma once

#include <algorithm>

#include "cryptomodule/core/endian.h"
#include "cryptomodule/digest/digest.h"

namespace cryptomodule {

template <typename Traits>
class DigestFrame {
public:
    // Gathers the functions below into the table that callers use. The assertion ensures that the
    // caller's storage can hold this digest's state.
    static constexpr DigestAlgorithm algorithm() {
        static_assert(sizeof(State) <= kMaxDigestStateSize);
        return {Traits::kSize, kBlockSize, start, update, finish};
    }

private:
    using Word = typename Traits::Word;
    static constexpr size_t kBlockSize = 16 * sizeof(Word);
    // The last two words of the final block hold the message length: from byte 56 of 64 with
    // 32-bit words, from byte 112 of 128 with 64-bit ones.
    static constexpr size_t kLengthOffset = 14 * sizeof(Word);
    static constexpr bool kBigEndian = Traits::kOrder == std::endian::big;

    // This is what a caller's HashContext holds, so the fields and their order are fixed.
    struct __attribute__((may_alias)) State {
        Word chain[Traits::kInitial.size()];
        uint8_t block[kBlockSize];
        // The message length in bits, as one number split over two words.
        Word bitsLow;
        Word bitsHigh;
        uint32_t swapsWords;
        // How many bytes at the start of `block` await compression. Between calls this is less
        // than a whole block.
        uint32_t waiting;
    };

    static void start(void* memory) {
        // The memory must be aligned for State. The may_alias attribute lets the struct be laid
        // over storage declared as plain bytes.
        State& state = *static_cast<State*>(memory);
        state = {};
        std::ranges::copy(Traits::kInitial, state.chain);
        state.swapsWords = Traits::kOrder != std::endian::native;
    }

    static void addLength(State& state, uint64_t bytes) {
        const auto low = static_cast<Word>(bytes << 3);
        state.bitsLow += low;
        // These are the bits that the shift by three pushes out of the low word. With 32-bit
        // words, 2^29 bytes add 0 to the low word and 1 to the high word.
        state.bitsHigh += static_cast<Word>(bytes >> (8 * sizeof(Word) - 3));
        // An unsigned sum that is smaller than what was added has wrapped, so a carry is due.
        state.bitsHigh += state.bitsLow < low ? 1 : 0;
    }

    static void update(void* memory, ByteView data) {
        State& state = *static_cast<State*>(memory);
        addLength(state, data.size());
        // The remainder keeps a context that was never started from reaching outside the block.
        if (const size_t waiting = state.waiting % kBlockSize; waiting != 0) {
            // Tops up a block begun earlier. With 60 of 64 bytes waiting and 10 new ones, 4
            // complete the block and 6 go on to the code below.
            const size_t taken = std::min(data.size(), kBlockSize - waiting);
            std::copy_n(data.data(), taken, state.block + waiting);
            data = data.subspan(taken);
            if (waiting + taken < kBlockSize) {
                state.waiting = static_cast<uint32_t>(waiting + taken);
                return;
            }
            Traits::compress(state.chain, state.block, 1);
        }
        if (data.size() >= kBlockSize) {
            // Whole blocks are compressed straight from the caller's data, without passing through
            // the buffer.
            Traits::compress(state.chain, data.data(), data.size() / kBlockSize);
        }
        const ByteView rest = data.last(data.size() % kBlockSize);
        std::ranges::copy(rest, state.block);
        // Needed even when nothing is left over, since it resets the count after a waiting block
        // was completed.
        state.waiting = static_cast<uint32_t>(rest.size());
    }

    static void finish(void* memory, uint8_t* out) {
        State& state = *static_cast<State*>(memory);
        const size_t waiting = state.waiting % kBlockSize;
        // At least one byte of the block is free at this point, so the 0x80 that ends the message
        // has room.
        std::fill(state.block + waiting, state.block + kBlockSize, 0);
        state.block[waiting] = 0x80;
        // The 0x80 has reached into the place of the length, so this block goes without it and a
        // block of zeros follows. With 64-byte blocks, 55 waiting bytes still fit in one block,
        // while 56 need a second.
        if (waiting >= kLengthOffset) {
            Traits::compress(state.chain, state.block, 1);
            std::ranges::fill(state.block, 0);
        }
        uint8_t* length = state.block + kLengthOffset;
        // The length is one double-width number in the digest's byte order, so the high word comes
        // first only for big-endian digests.
        store<Traits::kOrder>(length, kBigEndian ? state.bitsHigh : state.bitsLow);
        store<Traits::kOrder>(length + sizeof(Word), kBigEndian ? state.bitsLow : state.bitsHigh);
        Traits::compress(state.chain, state.block, 1);
        // Writes only as many words as the digest is long, which may be fewer than the chain has:
        // SHA-384 gives out six of its eight.
        for (size_t i = 0; i < Traits::kSize / sizeof(Word); ++i) {
            store<Traits::kOrder>(out + i * sizeof(Word), state.chain[i]);
        }
        wipe(&state, sizeof state);
    }
};

// The sixteen words of a block.
template <std::endian Order, typename Word>
void loadBlock(Word* words, const uint8_t* block) {
    for (size_t i = 0; i < 16; ++i) {
        words[i] = load<Order, Word>(block + i * sizeof(Word));
    }
}

// N comes from the list that is passed in, and the chain must have at least that many words.
template <typename Word, size_t N>
void addToChain(Word* chain, const Word (&words)[N]) {
    for (size_t i = 0; i < N; ++i) {
        chain[i] += words[i];
    }
}

}  // namespace cryptomodule
