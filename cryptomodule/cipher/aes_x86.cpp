// The rounds of AES on AES-NI.
#if defined(__x86_64__)

#include "cryptomodule/cipher/vector_cipher_x86.h"

namespace cryptomodule {
namespace {

template <size_t Count>
struct AesRounds {
    static constexpr size_t kLanes = 8;

    template <size_t N>
    [[CRYPT_AES_TARGET]] static void encrypt(const RoundKeys& schedule, __m128i (&state)[N]) {
#pragma GCC unroll 16
        for (size_t round = 0; round <= Count; ++round) {
            const __m128i key = load128(&schedule.keys[round]);
#pragma GCC unroll 8
            for (__m128i& block : state) {
                block = round == 0      ? block ^ key
                        : round < Count ? _mm_aesenc_si128(block, key)
                                        : _mm_aesenclast_si128(block, key);
            }
        }
    }

    template <size_t N>
    [[CRYPT_AES_TARGET]] static void decrypt(const RoundKeys& schedule, __m128i (&state)[N]) {
#pragma GCC unroll 16
        for (size_t round = 0; round <= Count; ++round) {
            const __m128i key = load128(&schedule.keys[round]);
#pragma GCC unroll 8
            for (__m128i& block : state) {
                block = round == 0      ? block ^ key
                        : round < Count ? _mm_aesdec_si128(block, key)
                                        : _mm_aesdeclast_si128(block, key);
            }
        }
    }
};

}  // namespace

BlockCipherPtr makeAesX86(const RoundKeys& forward, const RoundKeys& backward) {
    switch (forward.rounds) {
        case 10:
            return std::make_unique<VectorCipher<AesRounds<10>>>(forward, backward);
        case 12:
            return std::make_unique<VectorCipher<AesRounds<12>>>(forward, backward);
        default:
            return std::make_unique<VectorCipher<AesRounds<14>>>(forward, backward);
    }
}

}  // namespace cryptomodule

#endif
