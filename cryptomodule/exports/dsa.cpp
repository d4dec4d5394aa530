/*
 * Generates DSA domains and keys, and signs and verifies with them, all through gatedNonApproved.
 * A domain must be in the private record before generateKeys runs, because the keys are derived
 * from it: PubkeyGenDSA does both steps, while PubkeyGenDSA_FIPS186_2 stores just the domain and
 * generate_DSAKey adds keys to one. A record holds several keys in numbered slots, and the
 * signature record's keyIndex selects the slot for signing and verifying.
 */
#include "cryptomodule/dsa/dsa.h"

#include "cryptomodule/api/public_key.h"
#include "cryptomodule/bigint/random_natural.h"
#include "cryptomodule/dsa/generation.h"
#include "cryptomodule/exports/arguments.h"
#include "cryptomodule/exports/guard.h"
#include "cryptomodule/exports/key_slots.h"
#include "cryptomodule/random/system_random.h"
#include "cryptomodule/self_test/pairwise.h"

using namespace cryptomodule;

namespace {

SecretBytes randomSeed() {
    return randomBytes(dsa::kSeedSize);
}

void generateKeys(_KeyDSAPub& pub, _KeyDSAPrv& prv, ByteView xseed, ByteView xkey, ByteView kkey,
                  size_t count) {
    const DsaDomain domain = domainOf(prv);
    const std::vector<Natural> keys = dsa::derivePrivateKeys(domain.q, xkey, xseed, count);
    for (size_t i = 0; i < count; ++i) {
        // Slot i of both records belongs to one pair, so a signature made with private slot 2
        // verifies against public slot 2.
        storeNumber(prv.x[i], keys[i]);
        storeNumber(pub.y[i], dsa::publicKeyOf(domain, keys[i]));
    }
    // Of the count nonces derived, only the last is kept: with a count of 3, the third. The count
    // must be at least 1, as back() on an empty vector is undefined.
    const Natural nonce = dsa::deriveNonces(domain.q, kkey, count).back();
    const dsa::Commitment commitment = dsa::commit(domain, nonce);
    storeNumber(prv.k, nonce);
    storeNumber(prv.kInv, commitment.nonceInverse);
    storeNumber(prv.r, commitment.r);
}

void sign(_SigDSA& signature, ByteView message, _KeyDSAPrv& prv, AlgorithmID hashId,
          const std::optional<Natural>& nonce) {
    // keyIndex is an input in a record that is otherwise output, so the caller has to set it
    // before signing.
    const Natural key = keyInSlot(prv.x, signature.keyIndex);
    const DsaDomain domain = domainOf(prv);
    // k and k + q give one signature, so a caller's k of q or more would sign as k mod q.
    require(!nonce || isInRange(*nonce, domain.q), CRYPT_ERR_SIGNATURE);
    const dsa::Signing signing =
        dsa::sign(domain, key, digestOf(digestAlgorithm(hashId), message), nonce);
    // The inverse of the nonce just used replaces the one in the private record; k and r there
    // stay as generateKeys left them.
    storeNumber(prv.kInv, signing.nonceInverse);
    storeNumber(signature.r, signing.signature.r);
    storeNumber(signature.s, signing.signature.s);
}

}  // namespace

ReturnCode PubkeyGenDSA(_KeyDSAPub* pub, _KeyDSAPrv* prv, uint32_t bits, int32_t count) {
    return gatedNonApproved([&] {
        // Converted first, so that a bad count fails before the domain search and before either
        // record is written.
        const size_t keys = slotCount(count);
        storeNewDomain(required(pub), required(prv),
                       dsa::generateDomain(randomSeed(), randomOfBitLength(2), bits));
        // Three separate calls give xseed, xkey and kkey independent values, so the nonces do not
        // share a seed with the keys.
        generateKeys(*pub, *prv, randomSeed(), randomSeed(), randomSeed(), keys);
        testKeyPair(*pub, *prv);
    });
}

ReturnCode PubkeyGenDSA_FIPS186_2(_KeyDSAPub* pub, _KeyDSAPrv* prv, const _KOctetString* seed,
                                  const _KOctetString* h, uint32_t bits) {
    return gatedNonApproved([&] {
        storeNewDomain(required(pub), required(prv),
                       dsa::generateDomain(inputOf(seed), Natural::fromBytes(inputOf(h)), bits));
    });
}

ReturnCode generate_DSAKey(_KeyDSAPub* pub, _KeyDSAPrv* prv, const _KOctetString* xseed,
                           const _KOctetString* xkey, const _KOctetString* kkey, int32_t count) {
    return gatedNonApproved([&] {
        generateKeys(required(pub), required(prv), inputOf(xseed), inputOf(xkey), inputOf(kkey),
                     slotCount(count));
    });
}

ReturnCode PubSignDSA(_SigDSA* signature, const _KOctetString* message, _KeyDSAPrv* prv,
                      AlgorithmID hashId) {
    // With no nonce given, dsa::sign has to supply its own.
    return gatedNonApproved(
        [&] { sign(required(signature), inputOf(message), required(prv), hashId, std::nullopt); });
}

ReturnCode PubSignDSAWithRandom(_SigDSA* signature, const _KOctetString* message, _KeyDSAPrv* prv,
                                AlgorithmID hashId, const _KLongInteger* k) {
    return gatedNonApproved(
        [&] { sign(required(signature), inputOf(message), required(prv), hashId, nonceOf(k)); });
}

ReturnCode PubVerifyDSA(uint8_t* verdict, const _SigDSA* signature, const _KeyDSAPub* pub,
                        const _KOctetString* message, AlgorithmID hashId) {
    return gatedNonApproved([&] {
        const ByteView data = inputOf(message);
        // Both records pass through required here, ahead of the plain dereferences below.
        const Natural key = keyInSlot(required(pub).y, required(signature).keyIndex);
        const dsa::Signature value{signatureValueOf(signature->r), signatureValueOf(signature->s)};
        storeVerdict(verdict, dsa::verify(domainOf(*pub), key,
                                          digestOf(digestAlgorithm(hashId), data), value));
    });
}
