/*
 * Times one signing call; the key, the message and the 256-byte buffer, 2048 bits, are made before
 * timing starts. A refused signature throws.
 */
#include "bench/toolkit_bench_rsa.h"

#include <stdexcept>

#include "bench/report.h"
#include "tests/cryptomodule/public_key/support.h"

namespace bench {

double secondsPerRsaSignature() {
    const test::RsaKey key(2048);
    const test::Input message("item 1");
    test::Output signature(256);
    return secondsPerCall([&] {
        if (PubSignRSACRT(signature, message, &key.crt, CRYPT_HASH_SHA256) != CRYPT_OK) {
            throw std::runtime_error("the module did not sign");
        }
    });
}

}  // namespace bench
