/*
 * Signs and verifies with KCDSA, and makes the public key y = g^(1 / x) that the equations need.
 * Signing hashes the witness W = g^k into R, mixes R with the message's hash into a challenge e,
 * and gives s = x(k - e) mod q. Verifying rebuilds W as y^s * g^e and compares its hash with R.
 */
#include "cryptomodule/kcdsa/kcdsa.h"

#include "cryptomodule/bigint/modulus.h"
#include "cryptomodule/bigint/nonce.h"

namespace cryptomodule::kcdsa {
namespace {

constexpr size_t kZSize = 64;

// R, the hash of W written at the full length of p.
Bytes hashOfWitness(const DigestAlgorithm& hash, const Natural& w, const Natural& p) {
    const DigestValue r = digestOf(hash, w.toBytes(p.byteLength()));
    return {r.begin(), r.end()};
}

// R XOR H(z || M)
Natural challenge(const PublicKey& key, const DigestAlgorithm& hash, ByteView message, ByteView r) {
    DigestValue e = Digest(hash).update(key.y.toBytes(kZSize)).update(message).finish();
    for (size_t i = 0; i < e.size(); ++i) {
        e.data()[i] ^= r[i];
    }
    return Natural::fromBytes(e);
}

}  // namespace

Natural publicKeyOf(const DsaDomain& domain, const Natural& x) {
    const std::optional<Natural> inverse = Modulus(domain.q).inverse(x);
    // Zero has no inverse modulo q, so a zero x ends here.
    require(inverse.has_value());
    return Modulus(domain.p).power(domain.g, *inverse);
}

Signature sign(const PublicKey& key, const Natural& x, const DigestAlgorithm& hash,
               ByteView message, const std::optional<Natural>& nonce) {
    // With x zero, s would be zero for every nonce and no draw could succeed.
    require(!revealed(x.zeroMask()));
    const Modulus p(key.domain.p);
    const Modulus q(key.domain.q);
    return signWithNonce(nonce, q.value(), [&](const Natural& k) -> std::optional<Signature> {
        const Bytes r = hashOfWitness(hash, p.power(key.domain.g, k), p.value());
        // For q = 11, x = 3, k = 7 and e = 5, s is 3 * 2 = 6. As 1 / x is 4, y^6 = g^24 = g^2, and
        // times g^5 that is g^7 again.
        const Natural s = q.multiply(x, q.subtract(k, challenge(key, hash, message, r)));
        if (revealed(s.zeroMask())) {
            return std::nullopt;
        }
        return Signature{r, s};
    });
}

bool isWellFormed(const PublicKey& key, const DigestAlgorithm& hash, const Signature& signature) {
    return key.y != 0 && isInRange(signature.s, key.domain.q) && signature.r.size() == hash.size;
}

bool verify(const PublicKey& key, const DigestAlgorithm& hash, ByteView message,
            const Signature& signature) {
    // This must come before challenge(), which indexes R by the digest's size.
    if (!isWellFormed(key, hash, signature)) {
        return false;
    }
    const Modulus p(key.domain.p);
    const Natural e = challenge(key, hash, message, signature.r) % key.domain.q;
    const Natural w = p.multiply(p.power(key.y, signature.s), p.power(key.domain.g, e));
    // With y or g a multiple of p, W is zero whatever the message.
    return w != 0 && hashOfWitness(hash, w, p.value()) == signature.r;
}

}  // namespace cryptomodule::kcdsa
