// A block cipher whose state is one 128-bit register, run on several blocks side by side.
//
// Rounds supplies kLanes, and encrypt and decrypt(const RoundKeys&, __m128i (&)[N]) for N = 1 and
// N = kLanes.
#pragma once

#include "cryptomodule/cipher/round_keys.h"
#include "cryptomodule/core/vector_x86.h"

// Allows these instructions in a single function, whatever the rest of the program is compiled
// for. Such a function may run only where cpu().aes is true.
#define CRYPT_AES_TARGET gnu::target("aes,ssse3")

namespace cryptomodule {

// The public methods choose a job and a lane count, and run does the work for all of them. The
// kind of job is a template argument, so the branches on it are settled at compile time and cost
// nothing per block.
template <typename Rounds>
class VectorCipher final : public BlockCipher {
public:
    VectorCipher(const RoundKeys& forward, const RoundKeys& backward)
        : forward_(forward), backward_(backward) {}

    size_t blockSize() const override { return kLongBlock; }

    void encrypt(const uint8_t* in, uint8_t* out, size_t blocks) const override {
        // Without chaining the first argument is not used, so zero stands in and the returned
        // chain is dropped.
        run<Job::Encrypt, Rounds::kLanes>(_mm_setzero_si128(), in, out, blocks);
    }

    void decrypt(const uint8_t* in, uint8_t* out, size_t blocks) const override {
        run<Job::Decrypt, Rounds::kLanes>(_mm_setzero_si128(), in, out, blocks);
    }

    void encryptCbc(uint8_t* chain, const uint8_t* in, uint8_t* out, size_t blocks) const override {
        // One lane only, because a block cannot start before the ciphertext of the previous one is
        // known.
        store128(chain, run<Job::EncryptCbc, 1>(load128(chain), in, out, blocks));
    }

    void decryptCbc(uint8_t* chain, const uint8_t* in, uint8_t* out, size_t blocks) const override {
        // Decryption can use all lanes, since the ciphertext that each block is chained to is
        // already in the input.
        store128(chain, run<Job::DecryptCbc, Rounds::kLanes>(load128(chain), in, out, blocks));
    }

private:
    enum class Job { Encrypt, Decrypt, EncryptCbc, DecryptCbc };

    // Returns the new chain.
    template <Job Kind, size_t Lanes>
    [[CRYPT_AES_TARGET, gnu::flatten]] __m128i run(__m128i chain, const uint8_t* in, uint8_t* out,
                                                   size_t blocks) const {
        constexpr size_t kStride = Lanes * kLongBlock;
        // A group is loaded in full before any of it is stored, so `in` and `out` may be the same
        // buffer.
        for (; blocks >= Lanes; blocks -= Lanes, in += kStride, out += kStride) {
            __m128i state[Lanes];
#pragma GCC unroll 8
            for (size_t i = 0; i < Lanes; ++i) {
                state[i] = load128(in + i * kLongBlock);
            }
            if constexpr (Kind == Job::Encrypt) {
                Rounds::encrypt(forward_, state);
            } else if constexpr (Kind == Job::EncryptCbc) {
                state[0] ^= chain;
                Rounds::encrypt(forward_, state);
                chain = state[0];
            } else {
                // Serves plain and CBC decryption; the chaining of the latter follows in the store
                // loop.
                Rounds::decrypt(backward_, state);
            }
#pragma GCC unroll 8
            for (size_t i = 0; i < Lanes; ++i) {
                if constexpr (Kind == Job::DecryptCbc) {
                    state[i] ^= chain;
                    // The ciphertext must be read again before the store below, which overwrites
                    // it when `out` is `in`. The state no longer holds it.
                    chain = load128(in + i * kLongBlock);
                }
                store128(out + i * kLongBlock, state[i]);
            }
        }
        // Fewer than Lanes blocks remain and go one at a time, with the chain carried along. If
        // Lanes is 8, then 19 blocks run as 8, 8 and three single ones.
        if constexpr (Lanes > 1) {
            return run<Kind, 1>(chain, in, out, blocks);
        }
        return chain;
    }

    RoundKeys forward_;
    RoundKeys backward_;
};

}  // namespace cryptomodule
