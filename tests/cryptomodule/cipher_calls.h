/*
 * Bundles a key, a vector and a triple DES option, and turns them into the records that the
 * module's block ciphers and dispatchers take. Tests build a Keying and use raw() or padded()
 * where a call must succeed, or call() and dispatch() where the return code itself is under test.
 */
#pragma once

#include "tests/cryptomodule/records.h"

namespace test {

using BlockFunction = decltype(&SEED);

inline constexpr uint32_t kEncrypt = CRYPT_OP_ENCRYPT;
inline constexpr uint32_t kDecrypt = CRYPT_OP_DECRYPT;

/// A key and a vector, and the module's calls with them.
struct Keying {
    Bytes key;
    Bytes vector = {};
    const TDESKeyOption* option = nullptr;

    // The record points into the vector, so a cipher can write an advanced counter back to it. The
    // pointer holds only while the vector is not resized.
    CipherIV iv() { return {vector.data(), static_cast<uint32_t>(vector.size()), option}; }

    ReturnCode call(BlockFunction function, _KOctetString* out, const Bytes& in,
                    uint32_t operation) {
        const CipherIV record = iv();
        return function(out, Input(in), Input(key), operation, &record);
    }

    ReturnCode dispatch(AlgorithmID cipher, _KOctetString* out, const Bytes& in,
                        uint32_t operation) {
        const CipherIV record = iv();
        // The mode bits are masked off first, as they would spoil the comparison.
        const auto function = (operation & CRYPT_OP_MASK) == kDecrypt ? SymmDecBlock : SymmEncBlock;
        return function(out, Input(in), Input(key), cipher, operation, &record);
    }

    /// Without padding; must succeed.
    Bytes raw(BlockFunction function, const Bytes& in, uint32_t operation) {
        // At least 16 bytes are provided because SEED can write a whole block for a shorter input.
        Output out(std::max<size_t>(in.size(), 16));
        EXPECT_EQ(call(function, out, in, operation), CRYPT_OK);
        return out.bytes();
    }

    /// Through the dispatchers; must succeed.
    Bytes padded(AlgorithmID cipher, const Bytes& in, uint32_t operation) {
        Output out;
        EXPECT_EQ(dispatch(cipher, out, in, operation), CRYPT_OK);
        return out.bytes();
    }
};

inline Bytes join(Bytes first, ByteView second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

inline Bytes slice(const Bytes& bytes, size_t offset, size_t size) {
    return platform::toBytes(ByteView(bytes).subspan(offset, size));
}

}  // namespace test
