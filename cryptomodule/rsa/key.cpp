/*
 * Runs the raw RSA operations on blocks, and frames decryption with the checks before and after
 * it. A private operation takes the modulus's shared set-up, blinds the input if the key asks for
 * it, exponentiates with d or the CRT values, and checks the result with the public exponent
 * before handing it out.
 */
#include "cryptomodule/rsa/key.h"

#include "cryptomodule/bigint/modulus.h"
#include "cryptomodule/core/error.h"
#include "cryptomodule/rsa/moduli.h"

namespace cryptomodule::rsa {
namespace {

Natural exponentiate(const PrivateKey& key, const Modulus& n, const Natural& input) {
    if (!key.crt) {
        return n.power(input, key.d);
    }
    const CrtValues& crt = *key.crt;
    const Modulus p(crt.p);
    const Modulus q(crt.q);
    const auto [m1, m2] = Modulus::powers(p, q, {input, input}, {crt.dP, crt.dQ});
    // Joins the halves: h * q + m2 is m2 modulo q and m1 modulo p. With p = 11, q = 5, qInv = 9,
    // m1 = 7 and m2 = 3, h is 4 * 9 mod 11 = 3 and the result 3 + 3 * 5 = 18.
    const Natural h = p.multiply(p.subtract(m1, m2), crt.qInv);
    return n.add(m2, n.multiply(h, crt.q));
}

Natural exponentiateBlinded(const PrivateKey& key, KeyModulus& setUp, const Natural& input) {
    const Modulus& n = setUp.modulus;
    const BlindingPair pair = setUp.blinding.take(n, key.publicKey.e);
    const Natural blinded = n.multiply(input, pair.factor);
    // (input * r^e)^d is input^d * r, so the factor 1 / r leaves input^d. This holds only if e
    // belongs to d.
    return n.multiply(exponentiate(key, n, blinded), pair.inverse);
}

}  // namespace

SecretBytes publicOperation(const PublicKey& key, ByteView value) {
    require(key.covers(value));
    return publicModulus(key.n)
        ->modulus.publicPower(Natural::fromBytes(value), key.e)
        .toBytes(key.blockSize);
}

SecretBytes privateOperation(const PrivateKey& key, ByteView value) {
    const PublicKey& publicKey = key.publicKey;
    require(publicKey.covers(value));
    const std::shared_ptr<KeyModulus> setUp = publicModulus(publicKey.n);
    const Modulus& n = setUp->modulus;
    const Natural input = Natural::fromBytes(value);
    const Natural result =
        key.blinding ? exponentiateBlinded(key, *setUp, input) : exponentiate(key, n, input);
    // A CRT key is checked whatever its e; a key without CRT values goes unchecked when e is zero.
    if (key.crt || publicKey.e != 0) {
        require(revealed(n.publicPower(result, publicKey.e).equalMask(input)), CRYPT_ERR_SIGNATURE);
    }
    wipeStack();
    return result.toBytes(publicKey.blockSize);
}

SecretBytes openCiphertext(const PrivateKey& key, ByteView ciphertext) {
    // Tested ahead of privateOperation so that each failure gets its own code instead of the
    // invalid-parameter one.
    require(ciphertext.size() == key.publicKey.blockSize, CRYPT_ERR_CIPHERTEXT_LENGTH);
    require(key.publicKey.covers(ciphertext), CRYPT_VERIFY_INVALID);
    return privateOperation(key, ciphertext);
}

SecretBytes releaseMessage(ByteView block, Mask wellFormed, size_t start) {
    // The verdict comes first, so `start` is never revealed for a malformed block.
    require(revealed(wellFormed), CRYPT_VERIFY_INVALID);
    const ByteView message = block.subspan(reveal(start));
    return {message.begin(), message.end()};
}

}  // namespace cryptomodule::rsa
