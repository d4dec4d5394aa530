#include "cryptomodule/kcdsa/kcdsa.h"

#include <algorithm>

#include "cryptomodule/api/public_key.h"
#include "cryptomodule/api/random.h"
#include "cryptomodule/exports/arguments.h"
#include "cryptomodule/exports/guard.h"
#include "cryptomodule/exports/key_slots.h"
#include "cryptomodule/kcdsa/generation.h"
#include "cryptomodule/random/system_random.h"
#include "cryptomodule/self_test/pairwise.h"

using namespace cryptomodule;

namespace {

struct Sizes {
    size_t pBits;
    size_t qBits;
};

constexpr Sizes kSmall{1024, 160};
constexpr Sizes kLarge{2048, 256};

struct Seeds {
    ByteView xkey;
    ByteView xseed;
    ByteView kkey;
    ByteView kseed;
};

// The first value made goes into the last slot.
void storeReversed(_KLongInteger* slots, const std::vector<Natural>& values, size_t minimumWords) {
    for (size_t i = 0; i < values.size(); ++i) {
        storeNumber(slots[values.size() - 1 - i], values[i], minimumWords);
    }
}

void generatePrivateKeys(_KeyKCDSAPrv& prv, ByteView xkey, ByteView xseed, size_t bits,
                         size_t count) {
    storeReversed(prv.x, kcdsa::derivePrivateKeys(magnitudeOf(prv.q), xkey, xseed, bits, count), 0);
}

void generateKeys(_KeyKCDSAPub& pub, _KeyKCDSAPrv& prv, const Seeds& seeds, size_t bits,
                  size_t count) {
    const DsaDomain domain = domainOf(prv);
    generatePrivateKeys(prv, seeds.xkey, seeds.xseed, bits, count);
    storeNumber(prv.k, kcdsa::deriveNonce(domain.q, seeds.kkey, seeds.kseed, bits));
    for (size_t i = 0; i < count; ++i) {
        storeNumber(pub.y[i], kcdsa::publicKeyOf(domain, magnitudeOf(prv.x[i])));
        prv.y[i] = pub.y[i];
    }
}

void sign(_SigKCDSA& signature, ByteView message, const _KeyKCDSAPrv& prv, AlgorithmID hashId,
          const std::optional<Natural>& nonce) {
    const kcdsa::PublicKey key{domainOf(prv), keyInSlot(prv.y, signature.keyIndex)};
    // k and k + q give one signature, so a caller's k of q or more would sign as k mod q.
    require(!nonce || isInRange(*nonce, key.domain.q), CRYPT_ERR_SIGNATURE);
    const kcdsa::Signature value = kcdsa::sign(key, keyInSlot(prv.x, signature.keyIndex),
                                               digestAlgorithm(hashId), message, nonce);
    signature.rLength = static_cast<uint32_t>(value.r.size());
    std::ranges::copy(value.r, signature.r);
    storeNumber(signature.s, value.s);
}

}  // namespace

ReturnCode PubkeyGenKCDSA(_KeyKCDSAPub* pub, _KeyKCDSAPrv* prv, uint32_t bits, int32_t count) {
    return gated([&] {
        const size_t keys = slotCount(count);
        require(bits == kSmall.pBits || bits == kLarge.pBits);
        const size_t qBits = bits == kSmall.pBits ? kSmall.qBits : kLarge.qBits;
        const auto seed = [qBits] { return randomBytes(qBits / 8); };
        storeNewDomain(required(pub), required(prv), kcdsa::generateDomain(seed(), bits, qBits));
        generateKeys(*pub, *prv, {seed(), seed(), seed(), seed()}, qBits, keys);
        testKeyPair(*pub, *prv);
    });
}

ReturnCode PubkeyGenKCDSA_TTA(_KeyKCDSAPub* pub, _KeyKCDSAPrv* prv, const _KOctetString* seed,
                              uint32_t bits, uint32_t sizeCode) {
    return gated([&] {
        const size_t qBits = kSmall.qBits + sizeCode * kWordBits;
        storeNewDomain(required(pub), required(prv),
                       kcdsa::generateDomain(inputOf(seed), bits, qBits));
    });
}

ReturnCode PubkeyGenKCDSA_x_gen(_KeyKCDSAPrv* prv, const _KOctetString* xkey,
                                const _KOctetString* xseed, uint32_t bits, int32_t count) {
    return gated([&] {
        generatePrivateKeys(required(prv), inputOf(xkey), inputOf(xseed), bits, slotCount(count));
    });
}

ReturnCode generateKeyPair(_KeyKCDSAPub* pub, _KeyKCDSAPrv* prv, const _KOctetString* xkey,
                           const _KOctetString* xseed, const _KOctetString* kkey,
                           const _KOctetString* kseed, uint32_t bits, int32_t count) {
    return gated([&] {
        const Seeds seeds{inputOf(xkey), inputOf(xseed), inputOf(kkey), inputOf(kseed)};
        generateKeys(required(pub), required(prv), seeds, bits, slotCount(count));
    });
}

ReturnCode PubSignKCDSA(_SigKCDSA* signature, const _KOctetString* message, const _KeyKCDSAPrv* prv,
                        AlgorithmID hashId) {
    return gated(
        [&] { sign(required(signature), inputOf(message), required(prv), hashId, std::nullopt); });
}

ReturnCode PubSignKCDSAWithRandom(_SigKCDSA* signature, const _KOctetString* message,
                                  const _KeyKCDSAPrv* prv, AlgorithmID hashId,
                                  const _KLongInteger* k) {
    return gated(
        [&] { sign(required(signature), inputOf(message), required(prv), hashId, nonceOf(k)); });
}

ReturnCode PubVerifyKCDSA(uint8_t* verdict, const _SigKCDSA* signature, const _KeyKCDSAPub* pub,
                          const _KOctetString* message, AlgorithmID hashId) {
    return gated([&] {
        const ByteView data = inputOf(message);
        const _SigKCDSA& record = required(signature);
        const kcdsa::PublicKey key{domainOf(required(pub)), keyInSlot(pub->y, record.keyIndex)};
        const DigestAlgorithm& hash = digestAlgorithm(hashId);
        require(record.rLength <= sizeof record.r, CRYPT_VERIFY_INVALID);
        const kcdsa::Signature value{Bytes(record.r, record.r + record.rLength),
                                     signatureValueOf(record.s)};
        require(kcdsa::isWellFormed(key, hash, value), CRYPT_VERIFY_INVALID);
        storeVerdict(verdict, kcdsa::verify(key, hash, data, value));
    });
}

ReturnCode RNG_TTAS(_KLongInteger* outputs, int32_t count) {
    return gated([&] {
        const size_t values = slotCount(count);
        const auto seed = [] { return randomBytes(kSmall.qBits / 8); };
        const Natural q = kcdsa::generateDomain(seed(), kSmall.pBits, kSmall.qBits).domain.q;
        storeReversed(&required(outputs),
                      kcdsa::derivePrivateKeys(q, seed(), seed(), kSmall.qBits, values),
                      wordsForBits(kSmall.qBits));
    });
}
