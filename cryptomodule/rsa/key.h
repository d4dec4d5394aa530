// RSA keys and the two raw operations on blocks. A value that does not lie below the modulus,
// and a modulus that is even, throw the invalid-parameter error.
#pragma once

#include <optional>

#include "cryptomodule/bigint/natural.h"

namespace cryptomodule::rsa {

inline constexpr size_t kMaxModulusBits = 4096;

struct PublicKey {
    Natural n;
    Natural e;
    size_t blockSize;  // The modulus's length in bytes: that of every ciphertext and signature.

    bool covers(ByteView value) const { return revealed(Natural::fromBytes(value).lessMask(n)); }
};

struct CrtValues {
    Natural p;
    Natural q;
    Natural dP;
    Natural dQ;
    Natural qInv;
};

struct PrivateKey {
    PublicKey publicKey;  // Its e may be zero in a key that uses neither `crt` nor `blinding`.
    Natural d;
    std::optional<CrtValues> crt;
    bool blinding;
};

SecretBytes publicOperation(const PublicKey& key, ByteView value);

// In constant time. When e is known, a result that it does not map back to the input is withheld
// and the signature error thrown: a wrong CRT result would give away the primes.
SecretBytes privateOperation(const PrivateKey& key, ByteView value);

// The block inside a ciphertext. Throws the ciphertext-length error, or CRYPT_VERIFY_INVALID for
// a value that is not below the modulus.
SecretBytes openCiphertext(const PrivateKey& key, ByteView ciphertext);

// The end of decryption, where the two results of a branch-free unpadding become public: the
// bytes from `start` on, or CRYPT_VERIFY_INVALID thrown.
SecretBytes releaseMessage(ByteView block, Mask wellFormed, size_t start);

}  // namespace cryptomodule::rsa
