/*
 * Searches for DSA primes and a generator from a seed, and stretches seed keys into private keys
 * or nonces. generateDomain hashes the seed into q and the numbers after it into candidates for p,
 * then raises h to get g. The result is repeatable unless all candidates for p fail, as the search
 * then goes on from a random seed. Both key functions share derive and differ in the chain they
 * start from.
 */
#include "cryptomodule/dsa/generation.h"

#include "cryptomodule/bigint/modulus.h"
#include "cryptomodule/core/error.h"
#include "cryptomodule/digest/sha1.h"
#include "cryptomodule/prime/primality.h"
#include "cryptomodule/random/system_random.h"

namespace cryptomodule::dsa {
namespace {

constexpr size_t kSeedBits = 8 * kSeedSize;
constexpr size_t kMinBits = 256;
constexpr uint32_t kMaxCounter = 4096;
// The words of kSha1Initial moved up one place, with the first put last.
constexpr Sha1Chain kNonceChain = {0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0, 0x67452301};

// Writing the value in 20 bytes reduces it modulo 2^160.
DigestValue hashOf(const Natural& value) {
    return digestOf(kSha1, value.toBytes(kSeedSize));
}

// Setting the top bit gives q exactly 160 bits, and setting the lowest makes it odd.
Natural candidateOrder(const Natural& seed) {
    DigestValue u = hashOf(seed);
    const DigestValue next = hashOf(seed + 1);
    for (size_t i = 0; i < u.size(); ++i) {
        u.data()[i] ^= next[i];
    }
    Natural q = Natural::fromBytes(u);
    q.setBit(kSeedBits - 1);
    q.setBit(0);
    return q;
}

Natural candidateModulus(const Natural& seed, const Natural& q, size_t bits, uint32_t counter) {
    const size_t blocks = (bits - 1) / kSeedBits + 1;
    Natural w;
    for (size_t k = blocks; k-- > 0;) {
        // Offsets 0 and 1 went into q, so these start at 2, and no two counters share one. For
        // 1024 bits there are 7 blocks: counter 0 uses 2 to 8, counter 1 uses 9 to 15. Block 0
        // ends up lowest.
        w = (w << kSeedBits) + Natural::fromBytes(hashOf(seed + (2 + counter * blocks + k)));
    }
    Natural x = w.lowBits(bits - 1);
    x.setBit(bits - 1);
    // Makes p one more than a multiple of 2q, so p is odd and q divides p - 1. With q = 11, x = 50
    // becomes 50 - 6 + 1 = 45.
    return x - x % (q * 2) + 1;
}

Natural generatorFrom(Natural h, const Natural& p, const Natural& q) {
    const Modulus modulus(p);
    for (;; h = h + 1) {
        // The power's order divides the prime q, so a result other than 1 generates the subgroup.
        // Bases 0 and 1 give 0 and 1 and are passed over.
        Natural g = modulus.power(h, (p - 1) / q);
        if (g > 1) {
            return g;
        }
    }
}

std::vector<Natural> derive(const Sha1Chain& chain, const Natural& q, Natural key,
                            const Natural& seed, size_t count) {
    std::vector<Natural> values;
    while (values.size() < count) {
        values.push_back(Natural::fromBytes(fips186G(chain, (key + seed).toBytes(kSeedSize))) % q);
        // Each value feeds the next key, so asking for more values leaves the earlier ones
        // unchanged. The key may outgrow 20 bytes, since it is cut when written.
        key = key + values.back() + 1;
    }
    return values;
}

}  // namespace

GeneratedDomain generateDomain(ByteView seed, const Natural& h, size_t bits) {
    require(seed.size() == kSeedSize && bits >= kMinBits && bits <= kMaxGeneratedDomainBits &&
            bits % 32 == 0);
    for (Natural start = Natural::fromBytes(seed);;
         start = Natural::fromBytes(randomBytes(kSeedSize))) {
        Natural q = candidateOrder(start);
        while (!isProbablePrime(q)) {
            // A composite candidate is itself the next seed, so `counter` is counted from the seed
            // that gave q, which need not be the caller's.
            start = q;
            q = candidateOrder(start);
        }
        for (uint32_t counter = 0; counter < kMaxCounter; ++counter) {
            const Natural p = candidateModulus(start, q, bits, counter);
            // Rounding down to a multiple of 2q can clear the top bit; this cheap test drops such
            // candidates before the costly one.
            if (p.bits(bits - 32, 32) > 0x80000000 && isProbablePrime(p)) {
                return {{p, q, generatorFrom(h, p, q)}, counter};
            }
        }
    }
}

std::vector<Natural> derivePrivateKeys(const Natural& q, ByteView xkey, ByteView xseed,
                                       size_t count) {
    return derive(kSha1Initial, q, Natural::fromBytes(xkey), Natural::fromBytes(xseed), count);
}

std::vector<Natural> deriveNonces(const Natural& q, ByteView kkey, size_t count) {
    return derive(kNonceChain, q, Natural::fromBytes(kkey), 0, count);
}

}  // namespace cryptomodule::dsa
