/*
 * Exposes RSA key generation, encryption and signatures as calls that return a code, each doing
 * its work in a lambda under gated or gatedNonApproved. The keyOf overloads turn the caller's key
 * records into rsa:: keys before they are used. Signing and verifying share one path for v1.5 and
 * PSS, steered by a Scheme of function pointers and by whether the input is a message or a ready
 * digest. A private key comes as a plain record beside its public record, or as a CRT record, and
 * both follow moduleState.keyBlinding.
 */
#include "cryptomodule/api/public_key.h"
#include "cryptomodule/exports/arguments.h"
#include "cryptomodule/exports/guard.h"
#include "cryptomodule/exports/number_records.h"
#include "cryptomodule/rsa/key_generation.h"
#include "cryptomodule/rsa/oaep.h"
#include "cryptomodule/rsa/pkcs1_v15.h"
#include "cryptomodule/rsa/pss.h"
#include "cryptomodule/self_test/pairwise.h"

using namespace cryptomodule;

namespace {

// Applied to n, e and d. The CRT values skip it and go through magnitudeOf directly.
Natural nonZero(const _KLongInteger& record) {
    Natural value = magnitudeOf(record);
    require(!revealed(value.zeroMask()));
    return value;
}

// Blocks have the modulus's length in bytes (RFC 8017, 5.2), whatever the words of its record.
rsa::PublicKey publicKeyOf(const _KLongInteger& n, Natural e) {
    // The bound is on the record's declared words, leading zero words included, and is tested
    // before a number is built from them.
    require(n.length * kWordBits <= rsa::kMaxModulusBits);
    Natural modulus = nonZero(n);
    // Read before the move below, which empties `modulus`. A 1024-bit modulus in a 34-word record
    // gives 128 bytes, not 136.
    const size_t blockSize = modulus.byteLength();
    return {std::move(modulus), std::move(e), blockSize};
}

rsa::PublicKey keyOf(const _KeyRSAPub* pub) {
    const _KeyRSAPub& record = required(pub);
    return publicKeyOf(record.n, nonZero(record.e));
}

// The public record is read only when blinding is on, and then only its e is used; the modulus
// comes from the private record. With blinding off, e stays an empty Natural and `pub` is not
// touched.
rsa::PrivateKey keyOf(const _KeyRSAPrv* prv, const _KeyRSAPub* pub) {
    const _KeyRSAPrv& record = required(prv);
    // Read once: the flag is atomic and may change between reads, and a key marked for blinding
    // must also carry the exponent.
    const bool blinding = moduleState.keyBlinding;
    return {publicKeyOf(record.n, blinding ? keyOf(pub).e : Natural()), nonZero(record.d),
            std::nullopt, blinding};
}

// Needs no public record, because the CRT record holds its own e.
rsa::PrivateKey keyOf(const _kstKeyRSAPrvCRT* prv) {
    const _kstKeyRSAPrvCRT& record = required(prv);
    // The record splits the modulus's words in halves, which an odd number of words does not have.
    const int half = record.n.length / 2;
    // A modulus of 64 words needs dP, dQ and qInv of exactly 32 words each, padded with zero words
    // if their values are shorter. The lengths of p and q are not constrained here.
    require(record.n.length % 2 == 0 && record.dP.length == half && record.dQ.length == half &&
            record.qInv.length == half);
    return {publicKeyOf(record.n, nonZero(record.e)), nonZero(record.d),
            rsa::CrtValues{magnitudeOf(record.p), magnitudeOf(record.q), magnitudeOf(record.dP),
                           magnitudeOf(record.dQ), magnitudeOf(record.qInv)},
            moduleState.keyBlinding};
}

// Merely naming MD5 in a DigestInfo is allowed in the approved mode.
const DigestAlgorithm& v15Hash(AlgorithmID hashId) {
    return hashId == CRYPT_HASH_MD5 ? kMd5 : digestAlgorithm(hashId);
}

const DigestAlgorithm& pssHash(AlgorithmID hashId) {
    // HAS-160 is turned away here for PSS and, through oaepHash, for OAEP too; v15Hash does not
    // exclude it.
    require(hashId != CRYPT_HASH_HAS160, CRYPT_ERR_UNKNOWN_ALGORITHM);
    return digestAlgorithm(hashId);
}

const DigestAlgorithm& oaepHash(AlgorithmID hashId) {
    // An MD5 id selects SHA-1 for OAEP instead of failing, so encryption and decryption must both
    // go through this mapping to agree.
    return hashId == CRYPT_HASH_MD5 ? kSha1 : pssHash(hashId);
}

// The members take their types from the v1.5 functions, so the PSS functions must keep the same
// signatures or kPss stops compiling.
struct Scheme {
    decltype(&v15Hash) hash;
    decltype(&rsa::v15::sign) sign;
    decltype(&rsa::v15::verify) verify;
};

constexpr Scheme kV15{&v15Hash, &rsa::v15::sign, &rsa::v15::verify};
constexpr Scheme kPss{&pssHash, &rsa::pss::sign, &rsa::pss::verify};

enum class Input : uint8_t { Message, Digest };

Bytes digestFrom(Input kind, ByteView input, AlgorithmID hashId) {
    if (kind == Input::Digest) {
        return {input.begin(), input.end()};
    }
    // Looks the hash up with digestAlgorithm and not with the scheme's function: v15Hash may let
    // MD5 be named, but computing a digest remains subject to this lookup's refusals.
    const DigestValue digest = digestOf(digestAlgorithm(hashId), input);
    return {digest.begin(), digest.end()};
}

// The record pack is either (prv, pub) or (CRT prv), and overload resolution picks the matching
// keyOf. The steps run in a fixed order, input, key, hash, digest, which decides the error
// reported when several arguments are bad. The output is allocated only after signing has
// succeeded.
template <typename... KeyRecords>
ReturnCode sign(const Scheme& scheme, Input kind, _KOctetString* signature,
                const _KOctetString* input, AlgorithmID hashId, const KeyRecords*... records) {
    return gated([&] {
        const ByteView data = inputOf(input);
        const rsa::PrivateKey key = keyOf(records...);
        const DigestAlgorithm& hash = scheme.hash(hashId);
        allocateOutput(signature, scheme.sign(key, hash, digestFrom(kind, data, hashId)));
    });
}

ReturnCode verify(const Scheme& scheme, Input kind, uint8_t* verdict,
                  const _KOctetString* signature, const _KeyRSAPub* pub, const _KOctetString* input,
                  AlgorithmID hashId) {
    return gated([&] {
        const ByteView data = inputOf(input);
        const ByteView value = inputOf(signature);
        const rsa::PublicKey key = keyOf(pub);
        const DigestAlgorithm& hash = scheme.hash(hashId);
        // The verdict is stored only once the scheme has returned one; a bad key, hash or input
        // leaves through the return code before this point.
        storeVerdict(verdict, scheme.verify(key, hash, digestFrom(kind, data, hashId), value));
    });
}

template <typename... KeyRecords>
ReturnCode decryptOaep(_KOctetString* out, const _KOctetString* ciphertext, AlgorithmID hashId,
                       const KeyRecords*... records) {
    return gated([&] {
        const ByteView data = inputOf(ciphertext);
        const rsa::PrivateKey key = keyOf(records...);
        allocateOutput(out, rsa::oaep::decrypt(key, oaepHash(hashId), data));
    });
}

template <typename... KeyRecords>
ReturnCode decryptV15(_KOctetString* out, const _KOctetString* ciphertext,
                      const KeyRecords*... records) {
    // v1.5 decryption and encryption run under gatedNonApproved, whereas v1.5 signatures and OAEP
    // use gated.
    return gatedNonApproved(
        [&] { allocateOutput(out, rsa::v15::decrypt(keyOf(records...), inputOf(ciphertext))); });
}

rsa::PrimeMethod primeMethodOf(uint32_t mode) {
    switch (mode) {
        case CRYPT_RSA_RANDOM_PRIMES:
            return rsa::PrimeMethod::Random;
        case CRYPT_RSA_STRONG_PRIMES:
            return rsa::PrimeMethod::Strong;
        case CRYPT_RSA_X931_PRIMES:
            return rsa::PrimeMethod::X931;
        default:
            // Modes are matched whole, so a value with additional bits set ends here too.
            throw Error(CRYPT_ERR_KEYGEN_MODE);
    }
}

// Fills the fields that both private record types share. The CRT record's e, dP, dQ and qInv are
// left to the caller.
template <typename PrivateRecord>
void storeKeyPair(_KeyRSAPub& pub, PrivateRecord& prv, const rsa::GeneratedKey& key) {
    storeNumber(pub.e, key.e);
    storeNumber(pub.n, key.n);
    storeNumber(prv.p, key.crt.p);
    storeNumber(prv.q, key.crt.q);
    storeNumber(prv.d, key.d);
    // Copies the record as stored, so both halves of the pair have the same modulus with the same
    // word count.
    prv.n = pub.n;
}

}  // namespace

ReturnCode PubkKeyGenRSA(_KeyRSAPub* pub, _KeyRSAPrv* prv, uint32_t mode, uint32_t bits) {
    return gated([&] {
        storeKeyPair(required(pub), required(prv), rsa::generateKey(bits, primeMethodOf(mode)));
        // Comes after the store because the test works on the finished records.
        testKeyPair(*pub, *prv);
    });
}

ReturnCode PubkKeyGenRSACRT(_KeyRSAPub* pub, _kstKeyRSAPrvCRT* prv, uint32_t mode, uint32_t bits) {
    return gated([&] {
        // XOR takes the CRT constant out of a mode that includes it and puts it into one that does
        // not, so the constant has to be part of the mode for a case to match.
        const rsa::PrimeMethod method = primeMethodOf(mode ^ CRYPT_RSA_CRT);
        // Makes the modulus an even number of words, which keyOf demands of a CRT record: 2048
        // bits are 64 words, while 1056 bits would be 33 and are refused.
        require(bits % (2 * kWordBits) == 0);
        const rsa::GeneratedKey key = rsa::generateKey(bits, method);
        // Tested before anything is stored, so this failure leaves the caller's records as they
        // were.
        require(key.e == rsa::kUsualExponent, CRYPT_ERR_PRIME_GENERATION);
        storeKeyPair(required(pub), required(prv), key);
        const size_t half = pub->n.length / 2;
        // The explicit width keeps leading zero words. Without it, a dP whose top word happens to
        // be zero would be stored shorter than half, and keyOf would reject the record.
        storeNumber(prv->dP, key.crt.dP, half);
        storeNumber(prv->dQ, key.crt.dQ, half);
        storeNumber(prv->qInv, key.crt.qInv, half);
        // keyOf reads e from the CRT record and refuses zero, so it must be set before the pair
        // test.
        prv->e = pub->e;
        testKeyPair(*pub, *prv);
    });
}

ReturnCode PubEncRSA_PKCS1_V15(_KOctetString* out, const _KOctetString* message,
                               const _KeyRSAPub* pub) {
    return gatedNonApproved(
        [&] { allocateOutput(out, rsa::v15::encrypt(keyOf(pub), inputOf(message))); });
}

ReturnCode PubdecryptRSA_PKCS1_V15(_KOctetString* out, const _KOctetString* ciphertext,
                                   const _KeyRSAPrv* prv, const _KeyRSAPub* pub) {
    return decryptV15(out, ciphertext, prv, pub);
}

ReturnCode PubdecryptRSACRT_PKCS1_V15(_KOctetString* out, const _KOctetString* ciphertext,
                                      const _kstKeyRSAPrvCRT* prv) {
    return decryptV15(out, ciphertext, prv);
}

ReturnCode PubEncRSA_PKCS1_OAEP(_KOctetString* out, const _KOctetString* message,
                                AlgorithmID hashId, const _KeyRSAPub* pub) {
    return gated([&] {
        const ByteView data = inputOf(message);
        const rsa::PublicKey key = keyOf(pub);
        allocateOutput(out, rsa::oaep::encrypt(key, oaepHash(hashId), data));
    });
}

ReturnCode PubdecryptRSA_PKCS1_OAEP(_KOctetString* out, const _KOctetString* ciphertext,
                                    AlgorithmID hashId, const _KeyRSAPrv* prv,
                                    const _KeyRSAPub* pub) {
    return decryptOaep(out, ciphertext, hashId, prv, pub);
}

ReturnCode PubdecryptRSACRT_PKCS1_OAEP(_KOctetString* out, const _KOctetString* ciphertext,
                                       AlgorithmID hashId, const _kstKeyRSAPrvCRT* prv) {
    return decryptOaep(out, ciphertext, hashId, prv);
}

ReturnCode PubSignRSA(_KOctetString* signature, const _KOctetString* message, const _KeyRSAPrv* prv,
                      const _KeyRSAPub* pub, AlgorithmID hashId) {
    return sign(kV15, Input::Message, signature, message, hashId, prv, pub);
}

ReturnCode PubSignRSACRT(_KOctetString* signature, const _KOctetString* message,
                         const _kstKeyRSAPrvCRT* prv, AlgorithmID hashId) {
    return sign(kV15, Input::Message, signature, message, hashId, prv);
}

ReturnCode PubVerifyRSA(uint8_t* verdict, const _KOctetString* signature, const _KeyRSAPub* pub,
                        const _KOctetString* message, AlgorithmID hashId) {
    return verify(kV15, Input::Message, verdict, signature, pub, message, hashId);
}

ReturnCode PubSignRSA_PSS(_KOctetString* signature, const _KOctetString* message,
                          const _KeyRSAPrv* prv, const _KeyRSAPub* pub, AlgorithmID hashId) {
    return sign(kPss, Input::Message, signature, message, hashId, prv, pub);
}

ReturnCode PubSignRSACRT_PSS(_KOctetString* signature, const _KOctetString* message,
                             const _kstKeyRSAPrvCRT* prv, AlgorithmID hashId) {
    return sign(kPss, Input::Message, signature, message, hashId, prv);
}

ReturnCode PubVerifyRSA_PSS(uint8_t* verdict, const _KOctetString* signature, const _KeyRSAPub* pub,
                            const _KOctetString* message, AlgorithmID hashId) {
    return verify(kPss, Input::Message, verdict, signature, pub, message, hashId);
}

// The input is already hashed, but `hashId` still matters: v1.5 names the algorithm in the
// DigestInfo around the digest.
ReturnCode NonHashPubSignRSA(_KOctetString* signature, const _KOctetString* digest,
                             const _KeyRSAPrv* prv, const _KeyRSAPub* pub, AlgorithmID hashId) {
    return sign(kV15, Input::Digest, signature, digest, hashId, prv, pub);
}

ReturnCode NonHashPubSignRSACRT(_KOctetString* signature, const _KOctetString* digest,
                                const _kstKeyRSAPrvCRT* prv, AlgorithmID hashId) {
    return sign(kV15, Input::Digest, signature, digest, hashId, prv);
}

ReturnCode NonHashPubVerifyRSA(uint8_t* verdict, const _KOctetString* signature,
                               const _KeyRSAPub* pub, const _KOctetString* digest,
                               AlgorithmID hashId) {
    return verify(kV15, Input::Digest, verdict, signature, pub, digest, hashId);
}

// `hashId` must be the hash that made the digest, since PSS hashes again with it while encoding.
ReturnCode NonHashPubSignRSA_PSS(_KOctetString* signature, const _KOctetString* digest,
                                 const _KeyRSAPrv* prv, const _KeyRSAPub* pub, AlgorithmID hashId) {
    return sign(kPss, Input::Digest, signature, digest, hashId, prv, pub);
}

ReturnCode NonHashPubSignRSACRT_PSS(_KOctetString* signature, const _KOctetString* digest,
                                    const _kstKeyRSAPrvCRT* prv, AlgorithmID hashId) {
    return sign(kPss, Input::Digest, signature, digest, hashId, prv);
}

ReturnCode NonHashPubVerifyRSA_PSS(uint8_t* verdict, const _KOctetString* signature,
                                   const _KeyRSAPub* pub, const _KOctetString* digest,
                                   AlgorithmID hashId) {
    return verify(kPss, Input::Digest, verdict, signature, pub, digest, hashId);
}
