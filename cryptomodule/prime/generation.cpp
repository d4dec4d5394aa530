/*
 * Makes primes for RSA keys by two routes: independent random draws, and walks along an arithmetic
 * progression. The progression is built so that p - 1 and p + 1 have chosen prime factors, which
 * patternPrime supplies. The strong and X9.31 methods differ in how they pick those factors and
 * both end in primeBetween.
 */
#include "cryptomodule/prime/generation.h"

#include "cryptomodule/bigint/modulus.h"
#include "cryptomodule/bigint/random_natural.h"
#include "cryptomodule/core/error.h"
#include "cryptomodule/prime/primality.h"

namespace cryptomodule {
namespace {

constexpr int kMaxAttempts = 1000;
constexpr size_t kAuxiliaryBits = 101;
constexpr uint8_t kTopBit = 0x80;
constexpr uint8_t kTopTwoBits = 0xC0;

// Bit i of the pattern lands on bit bits - 8 + i: for 256 bits, 0xC0 sets bits 254 and 255. Clear
// pattern bits leave the random ones as they are.
Natural oddCandidate(size_t bits, uint8_t pattern) {
    Natural candidate = randomOfBitLength(bits);
    candidate.setBit(0);
    for (size_t i = 0; i < 8; ++i) {
        if ((pattern >> i & 1) != 0) {
            candidate.setBit(bits - 8 + i);
        }
    }
    return candidate;
}

// The walk has no bound, so the candidate must share no factor with the step. An even step keeps
// an odd candidate odd.
Natural firstPrime(Natural candidate, const Natural& step) {
    while (!isProbablePrime(candidate)) {
        candidate = candidate + step;
    }
    return candidate;
}

// A prime p of `bits` bits for which `below` divides p - 1 and `above` divides p + 1.
Natural primeBetween(const Natural& below, const Natural& above, size_t bits) {
    const std::optional<Natural> inverse = Modulus(below).inverse(above);
    require(inverse.has_value(), CRYPT_ERR_PRIME_GENERATION);
    // This is 1 modulo `below`, -1 modulo `above`, and odd; adding the step changes none of that.
    // For 5 and 7 the inverse is 3, the residue 3 * 7 * 2 - 1 = 41 and the step 70: 5 divides 40
    // and 7 divides 42.
    const Natural residue = *inverse * above * 2 - 1;
    const Natural step = below * above * 2;
    for (;;) {
        const Natural start = oddCandidate(bits, kTopTwoBits);
        Natural prime = firstPrime((start / step + 1) * step + residue, step);
        // The walk begins above `start`, so a prime that still has `bits` bits has kept the top
        // two set. One that ran past the length is dropped for a new start.
        if (prime.bitLength() == bits) {
            return prime;
        }
    }
}

}  // namespace

Natural patternPrime(size_t bits, uint8_t pattern) {
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        Natural candidate = oddCandidate(bits, pattern);
        // Draws that fall to trial division do not count as attempts.
        while (hasSmallFactor(candidate)) {
            candidate = oddCandidate(bits, pattern);
        }
        if (passesMillerRabin(candidate)) {
            return candidate;
        }
    }
    throw Error(CRYPT_ERR_PRIME_GENERATION);
}

// The factors are short enough to leave room for about a million candidates.
Natural strongPrime(size_t bits) {
    const Natural linkStep = patternPrime(bits / 2 - 24, kTopBit) * 2;
    const Natural linked = firstPrime(linkStep + 1, linkStep);
    return primeBetween(linked, patternPrime(bits / 2 - 8, kTopBit), bits);
}

Natural x931Prime(size_t bits, Limb publicExponent) {
    for (;;) {
        Natural prime = primeBetween(patternPrime(kAuxiliaryBits, kTopBit),
                                     patternPrime(kAuxiliaryBits, kTopBit), bits);
        // A remainder of 1 means that the exponent divides p - 1. For exponent 5, 31 is refused
        // because 5 divides 30.
        if (remainderByLimb(prime, publicExponent) != 1) {
            return prime;
        }
    }
}

}  // namespace cryptomodule
