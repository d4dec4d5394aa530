/*
 * Makes and checks ECDSA signatures with arithmetic modulo the order of the domain's base point.
 * sign passes trySign to signWithNonce as a callback that yields nothing when s is zero and throws
 * when r is zero. verify turns away unusable input first, then asks whether u1 * base + u2 *
 * publicKey has an x that reduces to r.
 */
#include "cryptomodule/ecdsa/ecdsa.h"

#include "cryptomodule/bigint/modulus.h"
#include "cryptomodule/bigint/nonce.h"
#include "cryptomodule/core/error.h"

namespace cryptomodule::ecdsa {
namespace {

// Nothing when s is zero.
std::optional<Signature> trySign(const ec::Domain& domain, const Natural& privateKey,
                                 ByteView digest, const Natural& nonce) {
    const Modulus order(domain.order);
    Natural r = order.reduce(ec::multiply(nonce, domain.base, domain.curve).x);
    const std::optional<Natural> inverse = order.inverse(nonce);
    // A zero r throws here, whereas a zero s below comes back as an empty result, so the two reach
    // signWithNonce differently.
    require(inverse && !revealed(r.zeroMask()), CRYPT_ERR_SIGNATURE);
    // s = (digest + privateKey * r) / nonce modulo the order.
    Natural s = order.multiply(
        *inverse, order.add(Natural::fromBytes(digest), order.multiply(privateKey, r)));
    // Comes after the last arithmetic on the private key and nonce, so that both ways out below
    // are covered.
    wipeStack();
    if (revealed(s.zeroMask())) {
        return std::nullopt;
    }
    return Signature{std::move(r), std::move(s)};
}

}  // namespace

Signature sign(const ec::Domain& domain, const Natural& privateKey, ByteView digest,
               const std::optional<Natural>& nonce) {
    // A coordinate outside the field would be taken as if it were reduced.
    ec::requireFieldElements(domain.base, domain.curve);
    return signWithNonce(nonce, domain.order,
                         [&](const Natural& k) { return trySign(domain, privateKey, digest, k); });
}

bool verify(const ec::Domain& domain, const ec::Point& publicKey, ByteView digest,
            const Signature& signature) {
    if (!isInRange(signature.r, domain.order) || !isInRange(signature.s, domain.order) ||
        publicKey.isInfinity() || !ec::isOnCurve(publicKey, domain.curve) ||
        !ec::isFieldElement(domain.base.x, domain.curve) ||
        !ec::isFieldElement(domain.base.y, domain.curve)) {
        return false;
    }
    const Modulus order(domain.order);
    const std::optional<Natural> w = order.inverse(signature.s);
    if (!w) {
        return false;
    }
    // With s = (digest + d * r) / k for private key d and nonce k, u1 + u2 * d = (digest + r * d)
    // / s = k, so the sum below is the point that gave r.
    const Natural u1 = order.multiply(Natural::fromBytes(digest), *w);
    const Natural u2 = order.multiply(signature.r, *w);
    return ec::sumOfMultiplesHasX(u1, domain.base, u2, publicKey, domain.curve, domain.order,
                                  signature.r);
}

}  // namespace cryptomodule::ecdsa
