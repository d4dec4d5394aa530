/*
 * Shuffles a 256-byte state by the key, which must not be empty, then XORs each input byte with a
 * state byte, swapping two entries each time.
 */
#include "cryptomodule/cipher/rc4.h"

#include <numeric>
#include <utility>

namespace cryptomodule {

void rc4(ByteView key, ByteView in, uint8_t* out) {
    SecretArray<uint8_t, 256> state;
    std::iota(state.begin(), state.end(), 0);
    for (size_t i = 0, j = 0; i < state.size(); ++i) {
        j = (j + state[i] + key[i % key.size()]) % state.size();
        std::swap(state[i], state[j]);
    }

    // Byte-sized indices wrap from 255 to 0 by themselves.
    uint8_t i = 0;
    uint8_t j = 0;
    for (const uint8_t byte : in) {
        const uint8_t first = state[++i];
        j += first;
        const uint8_t second = std::exchange(state[j], first);
        state[i] = second;
        *out++ = byte ^ state[static_cast<uint8_t>(first + second)];
    }
}

}  // namespace cryptomodule
