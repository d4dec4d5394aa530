/*
 * Hashes three bytes into a 32-byte buffer and prints out.length bytes as hex, or exits with 1
 * when hash() fails.
 */
#include <cstdio>

#include "cryptomodule/zevra_crypt.h"

// Prints SHA-256 of "abc".
int main() {
    uint8_t message[] = {'a', 'b', 'c'};
    uint8_t digest[32] = {};
    _KOctetString in{3, message};
    _KOctetString out{sizeof digest, digest};
    if (hash(&out, &in, CRYPT_HASH_SHA256) != CRYPT_OK) {
        return 1;
    }
    for (unsigned i = 0; i < out.length; ++i) {
        std::printf("%02x", digest[i]);
    }
    std::printf("\n");
}
