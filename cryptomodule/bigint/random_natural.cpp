/*
 * Turns system random bytes into integers of a given bit length, then either forces the top bit or
 * redraws until the value is in range.
 */
#include "cryptomodule/bigint/random_natural.h"

#include "cryptomodule/core/error.h"
#include "cryptomodule/random/system_random.h"

namespace cryptomodule {
namespace {

Natural randomBits(size_t bits) {
    return Natural::fromBytes(randomBytes((bits + 7) / 8)).lowBits(bits);
}

}  // namespace

Natural randomOfBitLength(size_t bits) {
    Natural value = randomBits(bits);
    value.setBit(bits - 1);
    return value;
}

Natural randomBelow(const Natural& limit) {
    const size_t bits = limit.bitLength();
    // Limits 0 and 1 would make the loop below endless.
    require(bits > 1);
    for (;;) {
        Natural value = randomBits(bits);
        // Redrawing keeps all values equally likely, which reducing would not; at least one draw
        // in four passes.
        if (isInRange(value, limit)) {
            return value;
        }
    }
}

}  // namespace cryptomodule
