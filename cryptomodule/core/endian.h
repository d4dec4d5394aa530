// Words to and from bytes in a stated order, at any alignment.
#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>

namespace cryptomodule {

template <std::unsigned_integral Word>
constexpr Word byteSwap(Word word) {
    // The width picks the builtin at compile time. A four-byte 0x01020304 becomes 0x04030201.
    if constexpr (sizeof(Word) == 2) {
        return __builtin_bswap16(word);
    } else if constexpr (sizeof(Word) == 4) {
        return __builtin_bswap32(word);
    } else {
        return __builtin_bswap64(word);
    }
}

template <std::endian Order, std::unsigned_integral Word>
Word load(const uint8_t* in) {
    Word word = 0;
    // Copying the bytes, rather than casting the pointer, keeps clear of both the alignment and
    // the aliasing rules.
    std::memcpy(&word, in, sizeof word);
    return Order == std::endian::native ? word : byteSwap(word);
}

template <std::endian Order, std::unsigned_integral Word>
void store(uint8_t* out, Word word) {
    // Swapping is its own inverse, so a load in the same order gives the word back.
    word = Order == std::endian::native ? word : byteSwap(word);
    std::memcpy(out, &word, sizeof word);
}

template <std::unsigned_integral Word>
Word loadBig(const uint8_t* in) {
    return load<std::endian::big, Word>(in);
}

template <std::unsigned_integral Word>
Word loadLittle(const uint8_t* in) {
    return load<std::endian::little, Word>(in);
}

// The type of the argument sets how many bytes are written: four for uint32_t, eight for uint64_t.
// A narrower expression needs a cast first.
template <std::unsigned_integral Word>
void storeBig(uint8_t* out, Word word) {
    store<std::endian::big>(out, word);
}

template <std::unsigned_integral Word>
void storeLittle(uint8_t* out, Word word) {
    store<std::endian::little>(out, word);
}

// Byte `index` of a word, counted from the least significant.
constexpr uint8_t byteOf(uint64_t word, unsigned index) {
    // The index must be at most 7, as a shift by 64 is undefined. Byte 1 of 0x1234 is 0x12.
    return static_cast<uint8_t>(word >> (8 * index));
}

}  // namespace cryptomodule
