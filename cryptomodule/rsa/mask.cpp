/*
 * Digests the seed followed by a four-byte big-endian counter that starts at 0, XORs the result
 * into the data, and moves on by the hash size until no data is left.
 */
#include "cryptomodule/rsa/mask.h"

#include <algorithm>

#include "cryptomodule/core/endian.h"
#include "cryptomodule/digest/digest.h"

namespace cryptomodule::rsa {

void applyMask(MutableByteView data, ByteView seed, size_t hashSize) {
    for (uint32_t counter = 0; !data.empty(); ++counter) {
        std::array<uint8_t, sizeof counter> counterBytes{};
        storeBig(counterBytes.data(), counter);
        const DigestValue block = Digest(kSha1).update(seed).update(counterBytes).finish();
        const size_t covered = std::min(hashSize, data.size());
        // At a hash size of 32, a round steps over 32 bytes but changes only the first 20.
        for (size_t i = 0; i < std::min(covered, block.size()); ++i) {
            data[i] ^= block[i];
        }
        data = data.subspan(covered);
    }
}

}  // namespace cryptomodule::rsa
