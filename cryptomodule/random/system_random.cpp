/*
 * Fills buffers from getrandom(), looping until every byte is there.
 */
#include "cryptomodule/random/system_random.h"

#include <sys/random.h>

#include <cerrno>

#include "cryptomodule/core/error.h"

namespace cryptomodule {

void fillRandom(MutableByteView out) {
    while (!out.empty()) {
        const ssize_t filled = getrandom(out.data(), out.size(), 0);
        if (filled < 0 && errno == EINTR) {
            continue;
        }
        // A call may deliver fewer bytes than asked, so the view shrinks by what came. An error
        // other than an interruption ends the loop.
        require(filled > 0, CRYPT_ERR_RANDOM_TEST);
        out = out.subspan(static_cast<size_t>(filled));
    }
}

SecretBytes randomBytes(size_t count) {
    SecretBytes bytes(count);
    fillRandom(bytes);
    return bytes;
}

}  // namespace cryptomodule
