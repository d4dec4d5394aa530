// RSA of three sizes and three prime curves through the module's exports, against OpenSSL with the
// same keys, on each path of the module's arithmetic that the processor can run: the program runs
// itself once for each, with ZEVRA_CRYPT_PATH set. Each figure names the path and the processor's
// extensions that bear on it.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/report.h"
#include "cryptomodule/core/cpu.h"
#include "tests/cryptomodule/public_key/support.h"

extern char** environ;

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

// The path that this run was given, and the processor's extensions, for the figures' names.
std::string runLabel;

// The targets hold for the processor's own paths; the portable code need only reach half.
double targetFor(double target) {
    return std::string_view(cryptomodule::publicKeyPath()) == "portable" ? 0.5 : target;
}

// Takes turns, so that a spell of other load does not fall on one side only.
void compare(std::string_view name, double target, const std::function<bool()>& ours,
             const std::function<bool()>& theirs) {
    const std::string figure = std::string(name) + ", " + runLabel;
    double ourRate = 0;
    double theirRate = 0;
    for (int turn = 0; turn < 4; ++turn) {
        ourRate = std::max(ourRate, 1 / bench::secondsPerCall([&] { check(ours()); }, 2));
        theirRate = std::max(theirRate, 1 / bench::secondsPerCall([&] { check(theirs()); }, 2));
    }
    bench::report(figure, ourRate, "OpenSSL", theirRate, "op/s", bench::atLeast(targetFor(target)));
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

void measureEcdsa(const std::string& curveName, const std::string& name) {
    const test::EcdsaKey key(curveName);
    EC_KEY* peer = key.peer.get();
    _SigECDSA ours;
    platform::CHandle<ECDSA_SIG, ECDSA_SIG_free> theirs;
    compare(
        name + " signing", 0.8,
        [&] { return PubSignECDSA(&ours, kMessage, &key.prv, kHash) == CRYPT_OK; },
        [&] {
            theirs.reset(ECDSA_do_sign(messageDigest().data(), 32, peer));
            return theirs != nullptr;
        });
    compare(
        name + " verifying", 0.8,
        [&] {
            return test::verdictOf(CRYPT_SCHEME_ECDSA, &ours, &key.pub, kMessage, kHash) ==
                   CRYPT_VERIFY_VALID;
        },
        [&] { return ECDSA_do_verify(messageDigest().data(), 32, theirs.get(), peer) == 1; });
}

// The extensions of the processor itself that the paths use, even where the environment forces a
// path below them.
std::string processorFlags() {
    const cryptomodule::CpuFeatures& features = cryptomodule::processorFeatures();
    std::string flags;
    for (const auto& [name, present] :
         {std::pair{"avx2", features.avx2}, std::pair{"bmi2+adx", features.adx},
          std::pair{"avx512ifma", features.ifma}}) {
        if (present) {
            flags += flags.empty() ? name : std::string(" ") + name;
        }
    }
    return flags.empty() ? "none of avx2, bmi2+adx, avx512ifma" : flags;
}

void measureAll() {
    for (const int bits : {2048, 3072, 4096}) {
        measureRsa(bits);
    }
    measureEcdsa("prime256v1", "P-256");
    measureEcdsa("secp384r1", "P-384");
    measureEcdsa("secp521r1", "P-521");
}

// Runs this program again with the path set, and waits for it.
void runPath(const char* path, const std::string& flags) {
    std::vector<std::string> settings = {std::string("ZEVRA_CRYPT_PATH=") + path,
                                         "ZEVRA_BENCH_PROCESSOR=" + flags};
    std::vector<char*> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        if (!std::string_view(*variable).starts_with("ZEVRA_CRYPT_PATH=")) {
            environment.push_back(*variable);
        }
    }
    for (std::string& setting : settings) {
        environment.push_back(setting.data());
    }
    environment.push_back(nullptr);
    char program[] = "/proc/self/exe";
    char* arguments[] = {program, nullptr};
    pid_t child = 0;
    int status = 0;
    if (posix_spawn(&child, program, nullptr, nullptr, arguments, environment.data()) != 0 ||
        waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(std::string("the run on the path ") + path + " failed");
    }
}

}  // namespace

int main() {
    if (const char* flags = std::getenv("ZEVRA_BENCH_PROCESSOR")) {
        runLabel = std::string(cryptomodule::publicKeyPath()) + " path on " + flags;
        measureAll();
        return 0;
    }
    const cryptomodule::CpuFeatures& features = cryptomodule::cpu();
    const std::string flags = processorFlags();
    std::cout.flush();
    for (const auto& [path, runs] :
         {std::pair{"ifma", features.ifma}, std::pair{"adx", features.adx},
          std::pair{"avx2", features.avx2}, std::pair{"portable", true}}) {
        if (runs) {
            runPath(path, flags);
        }
    }
}
