/*
 * Writes fresh keys to a file and runs the probe program on them under valgrind, which reports
 * branches and addresses that depend on the data marked secret. The exit status tells the outcomes
 * apart.
 */
#include <gtest/gtest.h>

#include "tests/cryptomodule/public_key/constant_time_keys.h"
#include "tests/cryptomodule/public_key/support.h"
#include "tests/support/command.h"
#include "tests/support/files.h"
#include "tests/support/locations.h"

namespace test {
namespace {

// Differs from the probe's own 0, 1 and 2, so a report by valgrind is not taken for a failed
// operation.
constexpr int kLeakFound = 99;

CommandResult probe(const std::string& operation, const char* curve = "prime256v1",
                    int rsaBits = 2048) {
    const RsaKey rsa(rsaBits);
    // The private number of a second key serves as the nonce, since it has the same range.
    const ProbeKeys keys{rsa.pub, rsa.plain, rsa.crt, EcdsaKey(curve).prv, EcdsaKey(curve).prv.d};
    writeFile("keys", ByteView(reinterpret_cast<const uint8_t*>(&keys), sizeof keys));
    return tryShell("valgrind -q --error-exitcode=" + std::to_string(kLeakFound) + " " +
                    quote(buildDir() / "tests/constant_time_probe") + " keys " + operation);
}

// Each size's primes take arithmetic of their own width.
TEST(ConstantTime, RsaPrivateOperationsAndUnpaddingDoNotDependOnSecrets) {
    for (const int bits : {2048, 3072, 4096}) {
        const CommandResult result = probe("rsa", "prime256v1", bits);
        EXPECT_EQ(result.status, 0) << bits << ": " << result.errors;
    }
}

TEST(ConstantTime, EcdsaSigningDoesNotDependOnKeyOrNonce) {
    for (const char* curve : {"prime256v1", "secp384r1", "secp521r1"}) {
        const CommandResult result = probe("ecdsa", curve);
        EXPECT_EQ(result.status, 0) << curve << ": " << result.errors;
    }
}

TEST(ConstantTime, CbcUnpaddingDoesNotDependOnThePadding) {
    const CommandResult result = probe("cbc");
    EXPECT_EQ(result.status, 0) << result.errors;
}

// The control for the tests above: if nothing were marked or reported, they would pass without
// checking anything.
TEST(ConstantTime, DeliberateLeakIsFound) {
    EXPECT_EQ(probe("leak").status, kLeakFound);
}

}  // namespace
}  // namespace test
