/*
 * Tests numbers for primality by trial division with a table of odd primes, built at compile time,
 * and then by Miller-Rabin rounds with random bases. The division is the cheaper test and goes
 * first, so most composites never reach an exponentiation. It leaves out the factor 2, which the
 * Miller-Rabin entry checks for itself.
 */
#include "cryptomodule/prime/primality.h"

#include <array>

#include "cryptomodule/bigint/modulus.h"
#include "cryptomodule/bigint/random_natural.h"

namespace cryptomodule {
namespace {

constexpr size_t kLargestSmallPrime = 17863;

constexpr auto kSmallPrimes = [] {
    std::array<uint16_t, 2047> primes{};
    std::array<bool, kLargestSmallPrime + 1> composite{};
    size_t count = 0;
    for (size_t n = 3; n <= kLargestSmallPrime; n += 2) {
        if (!composite[n]) {
            primes[count++] = static_cast<uint16_t>(n);
            // Smaller multiples were crossed out by their smaller factors, and steps of 2n skip
            // the even ones: 3 strikes 9, 15, 21.
            for (size_t multiple = n * n; multiple <= kLargestSmallPrime; multiple += 2 * n) {
                composite[multiple] = true;
            }
        }
    }
    return primes;
}();
// Holds only if the sieve fills the table exactly; with fewer primes the last slot would still be
// zero.
static_assert(kSmallPrimes.back() == kLargestSmallPrime);

// The product of this many small primes fits a limb, so one long division serves them all.
constexpr size_t kPrimesPerLimb = 4;

// Needs an odd candidate above 1, or the count of twos would start wrong or never end. For 13, 12
// is 3 * 2^2; base 2 gives 2^3 = 8, whose square is 64 = 12 modulo 13, so 2 is no witness.
bool isWitness(const Natural& base, const Modulus& candidate) {
    const Natural minusOne = candidate.value() - 1;
    size_t twos = 1;
    while (!minusOne.bit(twos)) {
        ++twos;
    }
    Natural power = candidate.power(base, minusOne >> twos);
    if (power == 1) {
        return false;
    }
    for (size_t i = 0; i < twos; ++i) {
        if (power == minusOne) {
            return false;
        }
        power = candidate.multiply(power, power);
    }
    return true;
}

}  // namespace

bool hasSmallFactor(const Natural& candidate) {
    for (size_t first = 0; first < kSmallPrimes.size(); first += kPrimesPerLimb) {
        const auto group =
            std::span(kSmallPrimes)
                .subspan(first, std::min(kPrimesPerLimb, kSmallPrimes.size() - first));
        Limb product = 1;
        for (const Limb prime : group) {
            product *= prime;
        }
        // Each prime of the group divides the product, so `rest` has the candidate's own remainder
        // by it. For 1001 the first product is 3 * 5 * 7 * 11 = 1155, the rest is 1001, and 7
        // divides it.
        const Limb rest = remainderByLimb(candidate, product);
        if (std::ranges::any_of(group, [rest](Limb prime) { return rest % prime == 0; })) {
            return true;
        }
    }
    return false;
}

bool passesMillerRabin(const Natural& candidate) {
    // Settles 0 to 4 and even numbers here, since the code below needs an odd candidate of at
    // least 5.
    if (candidate < 5 || !candidate.bit(0)) {
        return candidate == 2 || candidate == 3;
    }
    const Modulus modulus(candidate);
    const int rounds = modulus.bitLength() < 512 ? 27 : 11;
    for (int round = 0; round < rounds; ++round) {
        // The base is at least 1 and at most candidate - 2, which leaves out candidate - 1, a base
        // that never is a witness.
        if (isWitness(randomBelow(candidate - 2) + 1, modulus)) {
            return false;
        }
    }
    return true;
}

bool isProbablePrime(const Natural& candidate) {
    return !hasSmallFactor(candidate) && passesMillerRabin(candidate);
}

}  // namespace cryptomodule
