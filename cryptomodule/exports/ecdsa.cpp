/*
 * Generates ECDSA key pairs on named curves, and signs and verifies messages or digests made by
 * the caller. The exported functions turn their arguments into a digest and an optional nonce,
 * then share sign and verify. Key generation copies the curve and base point into both records, so
 * later calls rebuild the domain from the key itself and never consult the curve table. Range
 * checks on the private key and the caller's nonce come before the signature is computed.
 */
#include "cryptomodule/ecdsa/ecdsa.h"

#include <algorithm>

#include "cryptomodule/api/public_key.h"
#include "cryptomodule/bigint/random_natural.h"
#include "cryptomodule/exports/arguments.h"
#include "cryptomodule/exports/curve_records.h"
#include "cryptomodule/exports/guard.h"
#include "cryptomodule/exports/number_records.h"
#include "cryptomodule/self_test/pairwise.h"

using namespace cryptomodule;

namespace {

template <typename KeyRecord>
ec::Domain domainOf(const KeyRecord& key) {
    // Works for both key records because each carries curve and G; the order is taken from the
    // curve record's n.
    return {curveOf(key.curve), pointOf(key.G), magnitudeOf(key.curve.n)};
}

void generateKeys(_KeyECDSAPub& pub, _KeyECDSAPrv& prv, const ec::NamedCurve& named) {
    const ec::Domain domain = named.domain();
    // Callers allow for a key of this many whole bytes, which on some curves the order exceeds.
    const size_t keyBits = (domain.curve.fieldBits() + 6) / 8 * 8;
    // The smaller bound wins, which keeps d both below the order and within keyBits.
    const Natural d = randomBelow(std::min(domain.order, Natural::powerOfTwo(keyBits)));
    storeDomain(pub.curve, pub.G, named);
    storePoint(pub.Q, ec::multiply(d, domain.base, domain.curve));
    storeDomain(prv.curve, prv.G, named);
    // The word count comes from keyBits, not from d, so a small d is stored at the same length as
    // a large one.
    storeNumber(prv.d, d, wordsForBits(keyBits));
    // Comes last because it works on the finished records, not on the local values.
    testKeyPair(pub, prv);
}

DigestValue digestOfMessage(const _KOctetString* message, AlgorithmID hashId) {
    const ByteView data = inputOf(message);
    return digestOf(digestAlgorithm(hashId), data);
}

void sign(_SigECDSA* signature, ByteView digest, const _KeyECDSAPrv* prv,
          const std::optional<Natural>& nonce) {
    const _KeyECDSAPrv& key = required(prv);
    const ec::Domain domain = domainOf(key);
    // With d = 0 anyone could sign for the point at infinity; d and d + n give one public key.
    const Natural d = magnitudeOf(key.d);
    // Uses the default error, unlike the nonce check below, so a bad key and a bad nonce can be
    // told apart.
    require(isInRange(d, domain.order));
    // A caller's k of n or more would sign as k mod n; k = n itself already fails with r = 0.
    require(!nonce || isInRange(*nonce, domain.order), CRYPT_ERR_SIGNATURE);
    const ecdsa::Signature value = ecdsa::sign(domain, d, digest, nonce);
    storeNumber(required(signature).r, value.r);
    storeNumber(signature->s, value.s);
}

bool verify(const _SigECDSA& signature, const _KeyECDSAPub& pub, ByteView digest) {
    return ecdsa::verify(domainOf(pub), pointOf(pub.Q), digest,
                         {signatureValueOf(signature.r), signatureValueOf(signature.s)});
}

}  // namespace

ReturnCode PubKeyGenECDSAFp(_KeyECDSAPub* pub, _KeyECDSAPrv* prv, int32_t index) {
    return gated([&] {
        generateKeys(required(pub), required(prv), namedCurve(ec::FieldKind::Prime, index));
    });
}

ReturnCode PubKeyGenECDSAF2m(_KeyECDSAPub* pub, _KeyECDSAPrv* prv, int32_t index) {
    return gated([&] {
        generateKeys(required(pub), required(prv), namedCurve(ec::FieldKind::Binary, index));
    });
}

ReturnCode PubKeyGenECDSAGFp(_KeyECDSAPub* pub, _KeyECDSAPrv* prv, uint32_t bits) {
    return gated([&] {
        require(bits == 192, CRYPT_ERR_NOT_IMPLEMENTED);
        // The nested call enters gated again, and its code becomes the result of this one.
        return PubKeyGenECDSAFp(pub, prv, ec::kP192Index);
    });
}

ReturnCode PubSignECDSA(_SigECDSA* signature, const _KOctetString* message, const _KeyECDSAPrv* prv,
                        AlgorithmID hashId) {
    // The temporary digest lives until sign returns, as the view passed to sign requires.
    return gated([&] { sign(signature, digestOfMessage(message, hashId), prv, std::nullopt); });
}

ReturnCode PubSignECDSAWithRandom(_SigECDSA* signature, const _KOctetString* message,
                                  const _KeyECDSAPrv* prv, AlgorithmID hashId,
                                  const _KLongInteger* k) {
    return gated([&] {
        // Reading k first fixes the order of errors: a bad nonce is reported ahead of a bad
        // message or hash id.
        const Natural nonce = nonceOf(k);
        sign(signature, digestOfMessage(message, hashId), prv, nonce);
    });
}

ReturnCode PubVerifyECDSA(uint8_t* verdict, const _SigECDSA* signature, const _KeyECDSAPub* pub,
                          const _KOctetString* message, AlgorithmID hashId) {
    return gated([&] {
        // The message is hashed before the signature and key records are looked at, so its errors
        // come first.
        const DigestValue digest = digestOfMessage(message, hashId);
        storeVerdict(verdict, verify(required(signature), required(pub), digest));
    });
}

ReturnCode NonHashPubSignECDSA(_SigECDSA* signature, const _KOctetString* digest,
                               const _KeyECDSAPrv* prv) {
    // The caller's bytes are signed as they stand, with no hashing here; verifying needs the same
    // bytes through NonHashPubVerifyECDSA, or the message and hash id that produced them.
    return gated([&] { sign(signature, inputOf(digest), prv, std::nullopt); });
}

ReturnCode NonHashPubSignECDSAWithRandom(_SigECDSA* signature, const _KOctetString* digest,
                                         const _KeyECDSAPrv* prv, const _KLongInteger* k) {
    return gated([&] { sign(signature, inputOf(digest), prv, nonceOf(k)); });
}

ReturnCode NonHashPubVerifyECDSA(uint8_t* verdict, const _SigECDSA* signature,
                                 const _KeyECDSAPub* pub, const _KOctetString* digest) {
    return gated([&] {
        storeVerdict(verdict, verify(required(signature), required(pub), inputOf(digest)));
    });
}
