/*
 * Generates an RSA key: two primes of half the length by the chosen method, a public exponent that
 * suits them, and the private values derived from these. The primes stay fixed once drawn; if the
 * usual exponent does not fit them, it is the exponent that changes.
 */
#include "cryptomodule/rsa/key_generation.h"

#include <utility>

#include "cryptomodule/bigint/modulus.h"
#include "cryptomodule/bigint/random_natural.h"
#include "cryptomodule/core/error.h"
#include "cryptomodule/prime/generation.h"

namespace cryptomodule::rsa {
namespace {

constexpr size_t kMinModulusBits = 512;

// 0xAA * 0xEA is above 0x8000, which gives the modulus its full length.
constexpr uint8_t kFirstPattern = 0xAA;
constexpr uint8_t kSecondPattern = 0xEA;

std::pair<Natural, Natural> primePair(size_t bits, PrimeMethod method) {
    // The strong and X9.31 primes have their top two bits set, and 0xC0 * 0xC0 = 0x9000 is above
    // 0x8000, so their product has full length too.
    if (method == PrimeMethod::Strong) {
        return {strongPrime(bits), strongPrime(bits)};
    }
    if (method == PrimeMethod::X931) {
        return {x931Prime(bits, kUsualExponent), x931Prime(bits, kUsualExponent)};
    }
    return {patternPrime(bits, kFirstPattern), patternPrime(bits, kSecondPattern)};
}

// 1 / e modulo the even phi, by way of 1 / phi modulo the odd e.
std::optional<Natural> privateExponent(const Natural& e, const Natural& phi) {
    const std::optional<Natural> inverse = Modulus(e).inverse(phi);
    if (!inverse) {
        return std::nullopt;
    }
    // The division is exact. For e = 7 and phi = 40 the inverse is 3, and (40 * 4 + 1) / 7 = 23; 7
    // * 23 = 161 is 1 modulo 40.
    return (phi * (e - *inverse) + 1) / e;
}

}  // namespace

GeneratedKey generateKey(size_t bits, PrimeMethod method) {
    require(bits >= kMinModulusBits && bits <= kMaxModulusBits && bits % 32 == 0);
    const auto [p, q] = primePair(bits / 2, method);
    const Natural phi = (p - 1) * (q - 1);
    Natural e = kUsualExponent;
    std::optional<Natural> d = privateExponent(e, phi);
    while (!d) {
        e = randomOfBitLength(bits / 2 - 1);
        // phi is even, so an even exponent could have no inverse.
        e.setBit(0);
        d = privateExponent(e, phi);
    }
    const std::optional<Natural> qInv = Modulus(p).inverse(q);
    // Equal primes leave q without an inverse modulo p and end here.
    require(qInv.has_value(), CRYPT_ERR_PRIME_GENERATION);
    return {p * q, e, *d, {p, q, *d % (p - 1), *d % (q - 1), *qInv}};
}

}  // namespace cryptomodule::rsa
