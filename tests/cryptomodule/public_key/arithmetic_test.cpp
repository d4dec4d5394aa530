/*
 * Compares the big-number arithmetic with OpenSSL's on the same operands, and checks square roots
 * and primality against known values. Operands come mostly from awkwardNumber, bn turns them into
 * OpenSSL numbers, and same compares the results by value. OpenSSL's results share one or two
 * buffers, so each has to be checked before the next call overwrites it.
 */
#include <gtest/gtest.h>

#include <random>

#include "cryptomodule/bigint/modulus.h"
#include "cryptomodule/bigint/square_root.h"
#include "cryptomodule/prime/primality.h"
#include "tests/cryptomodule/public_key/support.h"

namespace cryptomodule {
namespace {

using test::Bn;
using test::bn;

// Mostly the limbs at which carries and quotient estimates go wrong.
Natural awkwardNumber(size_t width) {
    // Seeded by default, so a run repeats its operands and a failing round can be found again. One
    // more draw anywhere shifts all that follow.
    static std::mt19937_64 random;
    Natural value = Natural::zeros(width);
    for (size_t i = 0; i < width; ++i) {
        // Each limb is all ones or random with a chance of 2 in 7 each, and one of the others with
        // 1 in 7. High limbs may be zero, so width is an upper bound; width 0 gives zero.
        const Limb choices[] = {0, 1, ~Limb{0}, ~Limb{0}, Limb{1} << 63, random(), random()};
        value.data()[i] = choices[random() % std::size(choices)];
    }
    return value;
}

bool same(const Natural& ours, const Bn& theirs) {
    return BN_cmp(bn(ours).get(), theirs.get()) == 0;
}

TEST(Arithmetic, ProductsAndQuotientsAgreeWithOpenSsl) {
    const Bn first(BN_new());
    const Bn second(BN_new());
    for (size_t round = 0; round < 5000; ++round) {
        // 13 and 7 share no factor, so 91 rounds go through every pair of widths. Adding 1 keeps
        // the divisor from zero and carries through all-ones limbs: 2^64 - 1 becomes 2^64.
        const Natural a = awkwardNumber(round % 13);
        const Natural b = awkwardNumber(round % 7) + 1;
        BN_mul(first.get(), bn(a).get(), bn(b).get(), test::bnContext());
        ASSERT_TRUE(same(a * b, first)) << round;
        BN_div(first.get(), second.get(), bn(a).get(), bn(b).get(), test::bnContext());
        ASSERT_TRUE(same(a / b, first) && same(a % b, second)) << round;
    }
}

TEST(Arithmetic, ModularResultsAgreeWithOpenSslAtEveryWidth) {
    const Bn expected(BN_new());
    BN_CTX* context = test::bnContext();
    for (size_t round = 0; round < 1400; ++round) {
        const size_t width = round < 1300 ? 1 + round % 65 : 16 * (1 + round % 2);
        Natural odd = awkwardNumber(width) >> (round % 3 == 0 ? round % 64 : 0);
        // With both low bits set the modulus is odd and at least 3, even when every limb came out
        // zero.
        odd.setBit(0);
        odd.setBit(1);
        const Modulus modulus(odd);
        const Natural a = awkwardNumber(round % (2 * width + 2));
        const Natural b = awkwardNumber(width);
        const Natural e = awkwardNumber(round % 3);
        const Bn m = bn(odd);

        BN_mod_mul(expected.get(), bn(a).get(), bn(b).get(), m.get(), context);
        ASSERT_TRUE(same(modulus.multiply(a, b), expected)) << round;
        BN_mod_add(expected.get(), bn(a).get(), bn(b).get(), m.get(), context);
        ASSERT_TRUE(same(modulus.add(a, b), expected)) << round;
        BN_mod_sub(expected.get(), bn(a).get(), bn(b).get(), m.get(), context);
        ASSERT_TRUE(same(modulus.subtract(a, b), expected)) << round;
        BN_mod_exp(expected.get(), bn(a).get(), bn(e).get(), m.get(), context);
        ASSERT_TRUE(same(modulus.power(a, e), expected)) << round;
        ASSERT_TRUE(same(modulus.publicPower(a, e), expected)) << round;
        ASSERT_TRUE(same(Modulus::ofPublic(odd).publicPower(a, e), expected)) << round;
        // OpenSSL returns null when a shares a factor with the modulus, as a = 0 does in round 0.
        // Otherwise its call leaves the inverse in expected for the check after it.
        const std::optional<Natural> inverse = modulus.inverse(a);
        ASSERT_EQ(inverse.has_value(),
                  BN_mod_inverse(expected.get(), bn(a).get(), m.get(), context) != nullptr);
        ASSERT_TRUE(!inverse || same(*inverse, expected)) << round;
    }
}

// The widths of RSA's primes and moduli, which have routines of their own, and some between.
TEST(Arithmetic, MontgomeryProductsAgreeWithOpenSslAtTheWidthsOfRsaKeys) {
    BN_CTX* context = test::bnContext();
    const Bn expected(BN_new());
    std::mt19937_64 random;
    for (const size_t width : {8, 16, 17, 24, 32, 47, 48, 64, 128}) {
        const Natural allOnes = Natural::powerOfTwo(kLimbBits * width) - 1;
        for (size_t round = 0; round < 40; ++round) {
            // All ones, then moduli of mostly all-ones or zero limbs, then random ones.
            Natural odd = round == 0 ? allOnes : awkwardNumber(width);
            if (round >= 20) {
                for (size_t i = 0; i < width; ++i) {
                    odd.data()[i] = random();
                }
            }
            odd.setBit(0);
            // OpenSSL takes R from the bit length of the modulus. A full top limb makes it 2^(64 *
            // width), the R that goes with operands of width limbs; a shorter modulus could give
            // another R and other products.
            odd.setBit(kLimbBits * width - 1);
            const Modulus modulus(odd);
            const Bn m = bn(odd);
            const platform::CHandle<BN_MONT_CTX, BN_MONT_CTX_free> montgomery(BN_MONT_CTX_new());
            ASSERT_EQ(BN_MONT_CTX_set(montgomery.get(), m.get(), context), 1);
            const Natural largest = odd - 1;
            // All are below the modulus, as Montgomery multiplication requires. The second is R -
            // 1 reduced, which is 0 for the all-ones modulus of round 0.
            const Natural operands[] = {largest,
                                        allOnes % odd,
                                        Natural(1),
                                        Natural(0),
                                        awkwardNumber(width) % odd,
                                        awkwardNumber(width) % odd};
            for (const Natural& a : operands) {
                for (const Natural& b : operands) {
                    Natural product = Natural::zeros(width);
                    modulus.montgomeryMultiply(product.data(), a.resized(width).data(),
                                               b.resized(width).data());
                    BN_mod_mul_montgomery(expected.get(), bn(a).get(), bn(b).get(),
                                          montgomery.get(), context);
                    ASSERT_TRUE(same(product, expected)) << width << " " << round;
                    // The output may overlap an operand: here it is the second factor, and below
                    // the number being squared.
                    Natural inPlace = b.resized(width);
                    modulus.montgomeryMultiply(inPlace.data(), a.resized(width).data(),
                                               inPlace.data());
                    ASSERT_EQ(inPlace, product) << width << " " << round;
                }
                Natural square = a.resized(width);
                modulus.montgomerySquare(square.data(), square.data());
                BN_mod_mul_montgomery(expected.get(), bn(a).get(), bn(a).get(), montgomery.get(),
                                      context);
                ASSERT_TRUE(same(square, expected)) << width << " " << round;
            }
        }
    }
}

TEST(Arithmetic, SquareRootIsFoundForEverySquareAndTheSearchAlwaysEnds) {
    for (const Limb prime : {3, 7, 13, 17, 73, 257}) {
        Limb squares = 0;
        for (Limb value = 0; value < prime; ++value) {
            if (const auto root = squareRoot(value, prime)) {
                EXPECT_EQ(root->limb(0) * root->limb(0) % prime, value);
                ++squares;
            }
        }
        // Zero and half of the other residues are squares: for 7 they are 0, 1, 2 and 4. The count
        // catches a root that was missed, the check above a wrong one.
        EXPECT_EQ(squares, (prime + 1) / 2) << prime;
    }
    // 3 is no square modulo 16, 9, 561 or 1729, so finding nothing is the right answer there, and
    // the search has to stop without a prime to rely on.
    for (const Limb notPrime : {0, 1, 16, 9, 561, 1729}) {
        EXPECT_FALSE(squareRoot(3, notPrime)) << notPrime;
    }
}

TEST(Arithmetic, PrimalityTestsAreNotFooled) {
    EXPECT_TRUE(hasSmallFactor(17863));
    EXPECT_TRUE(hasSmallFactor(Natural(17863) * 17881));
    EXPECT_FALSE(hasSmallFactor(17881));
    // 561 = 3 * 11 * 17 passes Fermat's test for every base coprime to it. The squarings expose
    // it: to base 2 they reach 67, whose square is 1.
    EXPECT_FALSE(passesMillerRabin(561));
    // A strong pseudoprime to every prime base up to 31.
    EXPECT_FALSE(passesMillerRabin(3825123056546413051));
    EXPECT_TRUE(passesMillerRabin(65537));
    EXPECT_TRUE(isProbablePrime(Natural::powerOfTwo(127) - 1));
    // Composite, but with no factor small enough for trial division, and it passes Miller-Rabin to
    // base 2, so other bases have to refuse it.
    EXPECT_FALSE(isProbablePrime(Natural::powerOfTwo(128) + 1));
}

}  // namespace
}  // namespace cryptomodule
