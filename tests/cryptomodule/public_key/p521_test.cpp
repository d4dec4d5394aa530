// P-521's own field against OpenSSL, at the limbs where carries and the fold go wrong.
#include <gtest/gtest.h>

#include <random>

#include "cryptomodule/core/cpu.h"
#include "cryptomodule/ec/curve.h"
#include "cryptomodule/ec/named_curves.h"
#include "cryptomodule/ec/p521_field.h"
#include "tests/cryptomodule/public_key/support.h"

namespace cryptomodule::ec {
namespace {

using test::Bn;
using Element = p521::Element;

Bn bn(const Limb* limbs, size_t count) {
    return Bn(BN_lebin2bn(reinterpret_cast<const uint8_t*>(limbs),
                          static_cast<int>(count * kLimbBytes), nullptr));
}

Bn bn(const Element& value) {
    return bn(value.data(), value.size());
}

Limb awkwardLimb(std::mt19937_64& random) {
    // All ones and a random draw are each listed twice among the nine choices, so long runs of
    // carries turn up often. Both draws are made whether or not one is picked.
    const Limb choices[] = {0,     1,     ~Limb{0}, ~Limb{0}, Limb{1} << 63,
                            0x1FF, 0x200, random(), random()};
    return choices[random() % std::size(choices)];
}

// Below p = 2^521 - 1, with p - 1, 1 and 0 among them.
Element awkwardElement(std::mt19937_64& random, int round) {
    Element a;
    for (Limb& limb : a) {
        limb = awkwardLimb(random);
    }
    // 521 = 8 * 64 + 9, so the top limb keeps nine bits. After the mask the value is at most p,
    // and only p itself has still to be replaced.
    a[8] &= P521Field<>::kTopMask;
    const Element prime{~Limb{0}, ~Limb{0}, ~Limb{0},
                        ~Limb{0}, ~Limb{0}, ~Limb{0},
                        ~Limb{0}, ~Limb{0}, P521Field<>::kTopMask};
    if (a == prime || round % 11 == 0) {
        // Taken modulo p, 0 - (round % 3) gives 0 in round 0, p - 2 in round 11 and p - 1 in round
        // 22.
        a = P521Field<>::subtract(Element{}, Element{static_cast<Limb>(round % 3)});
    }
    return a;
}

template <typename Field>
void expectArithmeticAgreesWithOpenSsl() {
    BN_CTX* context = test::bnContext();
    const Bn prime(BN_new());
    BN_set_bit(prime.get(), 521);
    BN_sub_word(prime.get(), 1);
    const Bn expected(BN_new());
    // The default seed makes the sequence the same in every run and for every field under test, so
    // a failing round can be repeated.
    std::mt19937_64 random;
    for (int round = 0; round < 20000; ++round) {
        const Element a = awkwardElement(random, round);
        // round + 1 keeps the forced edge values of a and b apart: a gets one in rounds 0, 11 and
        // 22, b in rounds 10, 21 and 32.
        const Element b = awkwardElement(random, round + 1);
        const Bn x = bn(a);
        const Bn y = bn(b);
        ASSERT_LT(BN_cmp(x.get(), prime.get()), 0);
        BN_mod_mul(expected.get(), x.get(), y.get(), prime.get(), context);
        // OpenSSL's remainder lies below p and is compared as a whole number, so a product that is
        // congruent but left at p or above fails here too. The same holds for the square, sum and
        // difference below.
        ASSERT_EQ(BN_cmp(bn(Field::multiply(a, b)).get(), expected.get()), 0) << round;
        BN_mod_sqr(expected.get(), x.get(), prime.get(), context);
        ASSERT_EQ(BN_cmp(bn(Field::square(a)).get(), expected.get()), 0) << round;
        BN_mod_add(expected.get(), x.get(), y.get(), prime.get(), context);
        ASSERT_EQ(BN_cmp(bn(Field::add(a, b)).get(), expected.get()), 0) << round;
        BN_mod_sub(expected.get(), x.get(), y.get(), prime.get(), context);
        ASSERT_EQ(BN_cmp(bn(Field::subtract(a, b)).get(), expected.get()), 0) << round;
        if (round % 100 == 0) {
            const Element inverse = Field::invert(a);
            // Zero has no inverse and BN_mod_inverse would fail on it, so zero is expected to map
            // to zero. Round 0 takes this branch, since its a is 0.
            if (BN_is_zero(x.get())) {
                EXPECT_EQ(inverse, Element{});
            } else {
                BN_mod_inverse(expected.get(), x.get(), prime.get(), context);
                EXPECT_EQ(BN_cmp(bn(inverse).get(), expected.get()), 0) << round;
            }
        }
    }
}

TEST(P521Field, ArithmeticAgreesWithOpenSslOnEveryPath) {
    expectArithmeticAgreesWithOpenSsl<P521Field<p521::Portable>>();
#if ZEVRA_P521_ADX
    if (cpu().adx) {
        expectArithmeticAgreesWithOpenSsl<P521Field<p521::Adx>>();
    }
#endif
}

TEST(P521Field, ValuesOfAnySizeAreReduced) {
    BN_CTX* context = test::bnContext();
    const Bn prime(BN_new());
    BN_set_bit(prime.get(), 521);
    BN_sub_word(prime.get(), 1);
    std::mt19937_64 random;
    const Natural p = Natural::powerOfTwo(521) - 1;
    // Since 2^521 is 1 modulo p, bits from 521 up can be added back at the bottom: 2^522 - 1 gives
    // 1, 2^576 - 1 gives 2^55 - 1, and 2^700 + 5, which needs eleven limbs, gives 2^179 + 5.
    std::vector<Natural> values{0,
                                1,
                                p - 1,
                                p,
                                p + 1,
                                Natural::powerOfTwo(522) - 1,
                                Natural::powerOfTwo(576) - 1,
                                Natural::powerOfTwo(700) + 5};
    for (const Natural& value : values) {
        const Bn expected = bn(value.data(), value.width());
        BN_nnmod(expected.get(), expected.get(), prime.get(), context);
        const Element element = P521Field<>::element(value);
        EXPECT_EQ(BN_cmp(bn(element).get(), expected.get()), 0) << BN_bn2hex(expected.get());
        EXPECT_EQ(P521Field<>::value(element) % p, value % p);
    }
}

Natural natural(const BIGNUM* value) {
    Natural result = Natural::zeros(9);
    BN_bn2lebinpad(value, reinterpret_cast<uint8_t*>(result.data()), 72);
    return result;
}

// The base point's multiples come from a table of a row for each window of five bits.
TEST(P521Field, BaseMultiplesAgreeWithOpenSsl) {
    const Domain domain = namedCurves(FieldKind::Prime)[kP521Index].domain();
    const test::EcdsaKey key("secp521r1");
    const EC_GROUP* group = key.group();
    const Natural& n = domain.order;
    // Puts 16, half of the window's 32, in each of the 104 windows below bit 520. The top set bit
    // is 5 * 103 + 4 = 519.
    Natural everyDigitLargest = 0;
    for (size_t window = 0; window < 104; ++window) {
        everyDigitLargest = everyDigitLargest + (Natural(1) << (5 * window + 4));
    }
    std::vector<Natural> scalars{0,
                                 1,
                                 2,
                                 31,
                                 n - 1,
                                 n - 2,
                                 n,
                                 n + 1,
                                 Natural::powerOfTwo(521) - 1,
                                 Natural::powerOfTwo(576) - 1,
                                 everyDigitLargest};
    for (size_t window = 0; window < 105; ++window) {
        // The larger digits sit around half a window: in a signed recoding 17 would become -15
        // with a carry into the next window. At window 104 the shift is 520, so 15 and more lie
        // above the order.
        for (const Limb digit : {1, 15, 16, 17}) {
            scalars.push_back(Natural(digit) << (5 * window));
        }
    }
    const Bn random(BN_new());
    for (int i = 0; i < 20; ++i) {
        BN_rand_range(random.get(), EC_GROUP_get0_order(group));
        scalars.push_back(natural(random.get()));
    }
    const test::EcPoint product(EC_POINT_new(group));
    const Bn x(BN_new());
    const Bn y(BN_new());
    for (const Natural& scalar : scalars) {
        EC_POINT_mul(group, product.get(), bn(scalar.data(), scalar.width()).get(), nullptr,
                     nullptr, test::bnContext());
        // A default Point stands for infinity, the product for scalars 0 and n, which has no
        // affine coordinates to ask for.
        Point want;
        if (!EC_POINT_is_at_infinity(group, product.get())) {
            EC_POINT_get_affine_coordinates(group, product.get(), x.get(), y.get(), nullptr);
            want = {natural(x.get()), natural(y.get())};
        }
        EXPECT_EQ(multiply(scalar, domain.base, domain.curve), want)
            << BN_bn2hex(bn(scalar.data(), scalar.width()).get());
    }
}

}  // namespace
}  // namespace cryptomodule::ec
