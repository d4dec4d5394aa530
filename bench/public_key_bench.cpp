// RSA of three sizes and P-256 through the module's exports, against OpenSSL with the same keys.
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/report.h"
#include "tests/cryptomodule/public_key/support.h"

namespace {

constexpr AlgorithmID kHash = CRYPT_HASH_SHA256;
const test::Input kMessage("Pay the bearer");

void check(bool succeeded) {
    if (!succeeded) {
        throw std::runtime_error("an operation failed");
    }
}

test::Bytes messageDigest() {
    return test::digest(EVP_sha256(), kMessage.bytes());
}

// Takes turns, so that a spell of other load does not fall on one side only.
void compare(std::string_view figure, double target, const std::function<bool()>& ours,
             const std::function<bool()>& theirs) {
    double ourRate = 0;
    double theirRate = 0;
    for (int turn = 0; turn < 4; ++turn) {
        ourRate = std::max(ourRate, 1 / bench::secondsPerCall([&] { check(ours()); }, 2));
        theirRate = std::max(theirRate, 1 / bench::secondsPerCall([&] { check(theirs()); }, 2));
    }
    bench::report(figure, ourRate, "OpenSSL", theirRate, "op/s", bench::atLeast(target));
}

void measureRsa(int bits) {
    const test::RsaKey key(bits);
    RSA* peer = key.peer.get();
    const auto size = static_cast<size_t>(bits / 8);
    test::Output ours(size);
    std::vector<uint8_t> theirs(size);
    unsigned theirSize = 0;
    const std::string name = "RSA-" + std::to_string(bits);
    compare(
        name + " CRT signing", 0.9,
        [&] { return PubSignRSACRT(ours, kMessage, &key.crt, kHash) == CRYPT_OK; },
        [&] {
            return RSA_sign(NID_sha256, messageDigest().data(), 32, theirs.data(), &theirSize,
                            peer) == 1;
        });
    const _KOctetString* signature = ours;
    compare(
        name + " verifying", 0.9,
        [&] {
            return test::verdictOf(CRYPT_SCHEME_RSA_V15, signature, &key.pub, kMessage, kHash) ==
                   CRYPT_VERIFY_VALID;
        },
        [&] {
            return RSA_verify(NID_sha256, messageDigest().data(), 32, theirs.data(), theirSize,
                              peer) == 1;
        });
}

void measureEcdsa() {
    const test::EcdsaKey key("prime256v1");
    EC_KEY* peer = key.peer.get();
    _SigECDSA ours;
    platform::CHandle<ECDSA_SIG, ECDSA_SIG_free> theirs;
    compare(
        "P-256 signing", 0.8,
        [&] { return PubSignECDSA(&ours, kMessage, &key.prv, kHash) == CRYPT_OK; },
        [&] {
            theirs.reset(ECDSA_do_sign(messageDigest().data(), 32, peer));
            return theirs != nullptr;
        });
    compare(
        "P-256 verifying", 0.8,
        [&] {
            return test::verdictOf(CRYPT_SCHEME_ECDSA, &ours, &key.pub, kMessage, kHash) ==
                   CRYPT_VERIFY_VALID;
        },
        [&] { return ECDSA_do_verify(messageDigest().data(), 32, theirs.get(), peer) == 1; });
}

}  // namespace

int main() {
    for (const int bits : {2048, 3072, 4096}) {
        measureRsa(bits);
    }
    measureEcdsa();
}
