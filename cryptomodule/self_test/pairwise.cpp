/*
 * Puts a new key pair to use through the exports: the private half signs a fixed message and the
 * public half must accept the signature. RSA pairs first encrypt and decrypt the message too.
 * Every step goes through expect, so the first that falls short throws and the later ones do not
 * run; a pair that passes leaves no result behind.
 */
#include "cryptomodule/self_test/pairwise.h"

#include <algorithm>

#include "cryptomodule/api/public_key.h"
#include "cryptomodule/exports/arguments.h"
#include "cryptomodule/rsa/key.h"

namespace cryptomodule {
namespace {

constexpr uint8_t kMessageText[] = "This is a test message.";
// The length of 23 leaves out the terminating zero. The cast is there only because the record's
// pointer is not to const; the text itself is constant and must not be written through it.
constexpr _KOctetString kMessage{sizeof kMessageText - 1, const_cast<uint8_t*>(kMessageText)};

using RsaBlock = std::array<uint8_t, rsa::kMaxModulusBits / 8>;

void expect(bool passed) {
    require(passed, CRYPT_ERR_KEYPAIR_TEST);
}

void testRsaEncryption(const _KeyRSAPub& pub, const void* prv, uint32_t flags) {
    const ByteView message = inputOf(&kMessage);
    // Sized for the largest modulus, so that one type serves keys of every size.
    RsaBlock encrypted{};
    RsaBlock decrypted{};
    _KOctetString ciphertext{0, encrypted.data()};
    _KOctetString plaintext{0, decrypted.data()};
    expect(PubEnc(&ciphertext, &kMessage, &pub, CRYPT_SCHEME_RSA_V21, CRYPT_HASH_SHA1) == CRYPT_OK);
    // Catches an encryption that merely copies its input, which the round trip below would not
    // notice.
    expect(!std::equal(message.begin(), message.end(), encrypted.begin()));
    expect(PubDec(&plaintext, &ciphertext, prv, &pub, CRYPT_SCHEME_RSA_V21, flags,
                  CRYPT_HASH_SHA1) == CRYPT_OK);
    expect(std::ranges::equal(inputOf(&plaintext), message));
}

// The private key is untyped here because two record types share this code; the flags tell the
// export which one it gets, so the two must match.
void testRsaSignatures(const _KeyRSAPub& pub, void* prv, uint32_t flags) {
    for (const AlgorithmID scheme : {CRYPT_SCHEME_RSA_V15, CRYPT_SCHEME_RSA_V21}) {
        RsaBlock block{};
        _KOctetString signature{0, block.data()};
        expect(PubSign(&signature, &kMessage, prv, &pub, scheme, flags, CRYPT_HASH_SHA1) ==
               CRYPT_OK);
        expect(verifies(&signature, &pub, kMessage, scheme, CRYPT_HASH_SHA1));
    }
}

}  // namespace

const _KOctetString& selfTestMessage() {
    return kMessage;
}

bool verifies(const void* signature, const void* pub, const _KOctetString& message,
              AlgorithmID scheme, AlgorithmID hashId) {
    uint8_t verdict = 0;
    // A successful call is not taken as acceptance: the verdict must say valid too. It starts at
    // 0, so that it is never read uninitialized.
    return PubVerify(&verdict, signature, pub, &message, scheme, hashId) == CRYPT_OK &&
           verdict == CRYPT_VERIFY_VALID;
}

void testKeyPair(const _KeyRSAPub& pub, _KeyRSAPrv& prv) {
    testRsaEncryption(pub, &prv, 0);
    testRsaSignatures(pub, &prv, 0);
}

// The CRT flag goes with this record type, as 0 does with the plain one.
void testKeyPair(const _KeyRSAPub& pub, _kstKeyRSAPrvCRT& prv) {
    testRsaEncryption(pub, &prv, CRYPT_RSA_CRT);
    testRsaSignatures(pub, &prv, CRYPT_RSA_CRT);
}

void testKeyPair(const _KeyDSAPub& pub, _KeyDSAPrv& prv) {
    _SigDSA signature{};
    expect(PubSignDSAWithRandom(&signature, &kMessage, &prv, CRYPT_HASH_SHA1, &prv.k) == CRYPT_OK);
    expect(verifies(&signature, &pub, kMessage, CRYPT_SCHEME_DSA, CRYPT_HASH_SHA1));
}

// The one test here that hashes with HAS-160; signing and verifying must name the same hash.
void testKeyPair(const _KeyKCDSAPub& pub, const _KeyKCDSAPrv& prv) {
    _SigKCDSA signature{};
    expect(PubSignKCDSAWithRandom(&signature, &kMessage, &prv, CRYPT_HASH_HAS160, &prv.k) ==
           CRYPT_OK);
    expect(verifies(&signature, &pub, kMessage, CRYPT_SCHEME_KCDSA, CRYPT_HASH_HAS160));
}

void testKeyPair(const _KeyECDSAPub& pub, const _KeyECDSAPrv& prv) {
    _SigECDSA signature{};
    expect(PubSignECDSA(&signature, &kMessage, &prv, CRYPT_HASH_SHA1) == CRYPT_OK);
    expect(verifies(&signature, &pub, kMessage, CRYPT_SCHEME_ECDSA, CRYPT_HASH_SHA1));
}

}  // namespace cryptomodule
