// The rounds of AES on AES-NI.
#if defined(__x86_64__)

#include "cryptomodule/cipher/modes.h"
#include "cryptomodule/cipher/vector_cipher_x86.h"

namespace cryptomodule {
namespace {

// `Count` must equal the schedule's `rounds`, because it selects the last key; `makeAesX86`
// matches the two.
template <size_t Count>
struct AesRounds {
    static constexpr size_t kLanes = 8;

    template <size_t N>
    [[CRYPT_AES_TARGET]] static void encrypt(const RoundKeys& schedule, __m128i (&state)[N]) {
        rounds<Direction::Encrypt>(schedule, state);
    }

    template <size_t N>
    [[CRYPT_AES_TARGET]] static void decrypt(const RoundKeys& schedule, __m128i (&state)[N]) {
        rounds<Direction::Decrypt>(schedule, state);
    }

private:
    template <Direction Way>
    [[CRYPT_AES_TARGET, gnu::always_inline]] static __m128i round(__m128i block, __m128i key,
                                                                  bool last) {
        if constexpr (Way == Direction::Encrypt) {
            // The "last" instructions leave out the column mixing, so using one in the wrong round
            // changes the result.
            return last ? _mm_aesenclast_si128(block, key) : _mm_aesenc_si128(block, key);
        } else {
            // These instructions unmix the columns before they XOR the key, so they need the
            // inverted schedule rather than the forward one.
            return last ? _mm_aesdeclast_si128(block, key) : _mm_aesdec_si128(block, key);
        }
    }

    // With the inverted schedule, decryption takes the same steps as encryption.
    template <Direction Way, size_t N>
    [[CRYPT_AES_TARGET, gnu::always_inline]] static void rounds(const RoundKeys& schedule,
                                                                __m128i (&state)[N]) {
#pragma GCC unroll 16
        // Runs over Count + 1 keys. For 10 rounds, key 0 is only XORed in, keys 1 to 9 drive full
        // rounds and key 10 the last one.
        for (size_t index = 0; index <= Count; ++index) {
            const __m128i key = load128(&schedule.keys[index]);
#pragma GCC unroll 8
            // All blocks take a round before the next key is loaded. They do not depend on each
            // other, so the processor can overlap their instructions.
            for (__m128i& block : state) {
                block = index == 0 ? block ^ key : round<Way>(block, key, index == Count);
            }
        }
    }
};

}  // namespace

BlockCipherPtr makeAesX86(const RoundKeys& forward, const RoundKeys& backward) {
    // The round count is turned into a template argument here, once per key. Anything but 10 or 12
    // is run as 14 rounds, so a schedule of another length needs its own case.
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
