/*
 * Stretches seeds into KCDSA domains, private keys and nonces with one HAS-160 generator,
 * KCDSAPrng. The domain search first looks for a prime J, then counts through values of q under
 * that J until q and p = 2Jq + 1 are both prime, and last makes g. J and q follow from the
 * starting seed and the count, while g comes from fresh random numbers.
 */
#include "cryptomodule/kcdsa/generation.h"

#include <algorithm>

#include "cryptomodule/bigint/modulus.h"
#include "cryptomodule/bigint/random_natural.h"
#include "cryptomodule/core/endian.h"
#include "cryptomodule/core/error.h"
#include "cryptomodule/digest/digest.h"
#include "cryptomodule/prime/primality.h"

namespace cryptomodule::kcdsa {
namespace {

constexpr size_t kBlockBits = 160;
constexpr size_t kWordSize = 4;
constexpr uint32_t kMaxCount = 1 << 24;

size_t wholeWords(size_t bytes) {
    return (bytes + kWordSize - 1) / kWordSize * kWordSize;
}

// The seed counts as an integer of whole 32-bit words.
Natural KCDSAPrng(ByteView seed, size_t bits) {
    require(bits > 0 && bits <= kMaxGeneratedDomainBits);
    Digest seeded(kHas160);
    seeded.update(Bytes(wholeWords(seed.size()) - seed.size())).update(seed);
    SecretBytes blocks((bits / kBlockBits + 1) * kHas160.size);
    // Blocks are laid from the end backwards, so index 0 gives the lowest 160 bits. For 160 bits
    // the buffer holds 160 / 160 + 1 = 2 blocks, and lowBits drops the upper one.
    auto end = blocks.end();
    for (uint8_t index = 0; end != blocks.begin(); ++index) {
        end = std::ranges::copy_backward(Digest(seeded).update({&index, 1}).finish(), end).out;
    }
    return Natural::fromBytes(blocks).lowBits(bits);
}

// The sum is hashed at a fixed length, 20 bytes for 160 bits, so its leading zeros count as input.
Natural prngOfSum(const Natural& a, const Natural& b, size_t bits) {
    return KCDSAPrng((a + b).lowBits(bits).toBytes((bits + 7) / 8), bits);
}

Natural withEndBits(Natural value, size_t bits) {
    value.setBit(bits - 1);
    value.setBit(0);
    return value;
}

Natural candidateOrder(SecretBytes seed, uint32_t count, size_t bits) {
    seed.resize(seed.size() + sizeof count);
    storeBig(&seed[seed.size() - sizeof count], count);
    return withEndBits(KCDSAPrng(seed, bits), bits);
}

// The cofactor is (p - 1) / q and q is prime, so a nonzero power other than 1 has order exactly q.
Natural randomGenerator(const Natural& p, const Natural& cofactor) {
    const Modulus modulus(p);
    for (;;) {
        Natural g = modulus.power(randomBelow(p), cofactor);
        if (g != 1) {
            return g;
        }
    }
}

}  // namespace

GeneratedDomain generateDomain(ByteView seed, size_t pBits, size_t qBits) {
    require(pBits <= kMaxGeneratedDomainBits && qBits >= kBlockBits && qBits <= pBits / 2 &&
            pBits % 32 == 0 && qBits % 32 == 0);
    // A composite J and an exhausted count both come back here for a random seed; the caller's
    // serves the first round alone.
    for (SecretBytes start(seed.begin(), seed.end());;
         start = randomOfBitLength(qBits).toBytes(qBits / 8)) {
        // J has its top bit set and the three below it clear, so 2Jq + 1 has at least pBits bits
        // and exceeds them just for q near the top of its range. The length test below drops
        // those.
        const Natural j = withEndBits(KCDSAPrng(start, pBits - qBits - 4), pBits - qBits);
        if (!isProbablePrime(j)) {
            continue;
        }
        const Natural cofactor = j * 2;
        for (uint32_t count = 1; count <= kMaxCount; ++count) {
            const Natural q = candidateOrder(start, count, qBits);
            const Natural p = cofactor * q + 1;
            if (p.bitLength() <= pBits && isProbablePrime(q) && isProbablePrime(p)) {
                return {{p, q, randomGenerator(p, cofactor)}, count};
            }
        }
    }
}

std::vector<Natural> derivePrivateKeys(const Natural& q, ByteView xkey, ByteView xseed, size_t bits,
                                       size_t count) {
    const Natural seed = KCDSAPrng(xseed, bits);
    Natural key = Natural::fromBytes(xkey);
    std::vector<Natural> values;
    while (values.size() < count) {
        require(key != seed);
        const Natural x = prngOfSum(key, seed, bits) % q;
        require(values.empty() || x != values.back(), CRYPT_ERR_RANDOM_TEST);
        values.push_back(x);
        // The running key carries the state from one value to the next, and it moves on by a hash
        // of x after the reduction modulo q.
        key = (key + prngOfSum(x, seed, bits)).lowBits(bits);
    }
    return values;
}

Natural deriveNonce(const Natural& q, ByteView kkey, ByteView kseed, size_t bits) {
    return prngOfSum(Natural::fromBytes(kkey), KCDSAPrng(kseed, bits), bits) % q;
}

}  // namespace cryptomodule::kcdsa
