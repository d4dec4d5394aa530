/*
 * Makes and checks DSA signatures. Signing turns a nonce into a commitment, then binds private key
 * and digest to it in s; verification recomputes r from the public key. Powers are taken modulo p,
 * while exponents and signature parts are combined modulo q.
 */
#include "cryptomodule/dsa/dsa.h"

#include "cryptomodule/bigint/modulus.h"
#include "cryptomodule/bigint/nonce.h"

namespace cryptomodule::dsa {

Natural publicKeyOf(const DsaDomain& domain, const Natural& privateKey) {
    return Modulus(domain.p).power(domain.g, privateKey);
}

Commitment commit(const DsaDomain& domain, const Natural& nonce) {
    const Modulus q(domain.q);
    const std::optional<Natural> inverse = q.inverse(nonce);
    require(inverse.has_value(), CRYPT_ERR_NOT_COPRIME);
    return {*inverse, q.reduce(Modulus(domain.p).power(domain.g, nonce))};
}

Signing sign(const DsaDomain& domain, const Natural& privateKey, ByteView digest,
             const std::optional<Natural>& nonce) {
    // With a key of zero, s would be the inverse times the digest and involve no key.
    require(!revealed(privateKey.zeroMask()));
    const Modulus q(domain.q);
    return signWithNonce(nonce, domain.q, [&](const Natural& k) -> std::optional<Signing> {
        const auto [inverse, r] = commit(domain, k);
        const Natural s =
            q.multiply(inverse, q.add(q.multiply(privateKey, r), Natural::fromBytes(digest)));
        // The masks are joined first, so that only whether either value is zero is revealed, not
        // which.
        if (revealed(r.zeroMask() | s.zeroMask())) {
            return std::nullopt;
        }
        return Signing{{r, s}, inverse};
    });
}

bool verify(const DsaDomain& domain, const Natural& publicKey, ByteView digest,
            const Signature& signature) {
    // y + p would name the key y.
    if (!isInRange(signature.r, domain.q) || !isInRange(signature.s, domain.q) ||
        !isInRange(publicKey, domain.p)) {
        return false;
    }
    const Modulus p(domain.p);
    const Modulus q(domain.q);
    const std::optional<Natural> w = q.inverse(signature.s);
    if (!w) {
        return false;
    }
    // With w = 1 / s, g^u1 * y^u2 is g to the nonce. Take p = 23, q = 11, g = 2, key 3, y = 8,
    // nonce 5 and digest 4: r = 9, s = 4, w = 3, u1 = 1, u2 = 5, and 2 * 8^5 modulo 23 is 9 again.
    const Natural u1 = q.multiply(Natural::fromBytes(digest), *w);
    const Natural u2 = q.multiply(signature.r, *w);
    return q.reduce(p.multiply(p.power(domain.g, u1), p.power(publicKey, u2))) == signature.r;
}

}  // namespace cryptomodule::dsa
