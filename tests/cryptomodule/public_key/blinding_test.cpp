/*
 * Checks that the pairs handed out by one blinding object cancel under the public exponent and do
 * not repeat, whether they are taken in a row, on both sides of a fork or by several threads. Each
 * test gets a fixture with a new key and an unused blinding object.
 */
#include "cryptomodule/rsa/blinding.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <thread>

#include "tests/cryptomodule/public_key/support.h"

namespace cryptomodule::rsa {
namespace {

// The modulus of a 1024-bit key that OpenSSL made.
Natural peerModulus() {
    const test::RsaKey key(1024);
    const BIGNUM* n = nullptr;
    // n points into the key, so its bytes are copied out before the key goes out of scope.
    RSA_get0_key(key.peer.get(), &n, nullptr, nullptr);
    Bytes bytes(BN_num_bytes(n));
    BN_bn2bin(n, bytes.data());
    return Natural::fromBytes(bytes);
}

class Blinding : public ::testing::Test {
protected:
    // r^e * (1 / r)^e is 1.
    bool blinds(const BlindingPair& pair, const Natural& e) const {
        // Blinding turns m into m * r^e. The private exponent makes that m^d * r, and multiplying
        // by 1 / r leaves m^d, which holds only if the two halves belong together.
        return n.multiply(pair.factor, n.publicPower(pair.inverse, e)) == Natural(1);
    }

    static Bytes bytesOf(const Natural& value) {
        const SecretBytes bytes = value.toBytes(128);
        return {bytes.begin(), bytes.end()};
    }

    const Modulus n = Modulus::ofPublic(peerModulus());
    const Natural e{65537};
    rsa::Blinding blinding;
};

// Past the uses after which a pair is drawn afresh, and with another e in between.
TEST_F(Blinding, EveryPairBlindsAndNoneIsGivenTwice) {
    std::set<Bytes> seen;
    for (uint32_t use = 0; use < 3 * kBlindingUses + 1; ++use) {
        // One take with exponent 3, then back to e. A pair kept across either change would not
        // cancel, since r^3 * (1 / r)^65537 is not 1 in general.
        const Natural& exponent = use == kBlindingUses / 2 ? Natural(3) : e;
        const BlindingPair pair = blinding.take(n, exponent);
        ASSERT_TRUE(blinds(pair, exponent)) << use;
        EXPECT_TRUE(seen.insert(bytesOf(pair.factor)).second) << use;
    }
}

TEST_F(Blinding, AChildOfForkDrawsAPairOfItsOwn) {
    // Puts the object in use first, so that the child inherits a copy of its state and could go on
    // to the same pair as the parent.
    blinding.take(n, e);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        const Bytes factor = bytesOf(blinding.take(n, e).factor);
        const bool written =
            write(pipeEnds[1], factor.data(), factor.size()) == static_cast<ssize_t>(factor.size());
        // _exit skips the test framework's teardown and the flushing of output buffers copied from
        // the parent. The child reports by status alone.
        _exit(written ? 0 : 1);
    }
    // With the parent's write end closed, a child that dies early makes read return 0 instead of
    // waiting for ever.
    close(pipeEnds[1]);
    Bytes theirs(128);
    EXPECT_EQ(read(pipeEnds[0], theirs.data(), theirs.size()), 128);
    close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const BlindingPair ours = blinding.take(n, e);
    EXPECT_TRUE(blinds(ours, e));
    EXPECT_NE(bytesOf(ours.factor), theirs);
}

// Run under the thread sanitizer too.
TEST_F(Blinding, ThreadsAreNeverGivenTheSamePair) {
    constexpr int kThreads = 4;
    constexpr int kTakes = 20;
    std::vector<Bytes> factors[kThreads];
    {
        // The threads join when this scope ends, so the vectors, one to a thread, are complete
        // before they are read.
        std::vector<std::jthread> threads;
        for (auto& mine : factors) {
            threads.emplace_back([&] {
                for (int take = 0; take < kTakes; ++take) {
                    mine.push_back(bytesOf(blinding.take(n, e).factor));
                }
            });
        }
    }
    std::set<Bytes> distinct;
    for (const auto& mine : factors) {
        distinct.insert(mine.begin(), mine.end());
    }
    EXPECT_EQ(distinct.size(), size_t{kThreads * kTakes});
}

}  // namespace
}  // namespace cryptomodule::rsa
