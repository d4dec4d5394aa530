// Sums of two multiples on the curves' common code, as a verification takes them, against OpenSSL.
#include <gtest/gtest.h>

#include "cryptomodule/ec/curve.h"
#include "tests/cryptomodule/public_key/support.h"

namespace cryptomodule::ec {
namespace {

using test::Bn;
using test::bn;

// Rounds the byte count up to whole limbs and adds one that stays zero: 66 bytes give 9 + 1 = 10
// limbs, and zero gives one. Values so reach the tested code with an unused limb on top.
Natural natural(const BIGNUM* value) {
    const auto width = static_cast<size_t>((BN_num_bytes(value) + 7) / 8 + 1);
    Natural result = Natural::zeros(width);
    BN_bn2lebinpad(value, reinterpret_cast<uint8_t*>(result.data()),
                   static_cast<int>(width * kLimbBytes));
    return result;
}

class Sums : public ::testing::TestWithParam<const char*> {
protected:
    // Members are built in this order, and group and order are read from key, so key has to come
    // first. The group stays the key's.
    const test::EcdsaKey key{GetParam()};
    const EC_GROUP* group = key.group();
    const Natural order = natural(EC_GROUP_get0_order(group));

    Curve curve() const {
        const Bn p(BN_new());
        const Bn a(BN_new());
        const Bn b(BN_new());
        EC_GROUP_get_curve(group, p.get(), a.get(), b.get(), nullptr);
        // For a binary curve the first number is the field's reduction polynomial, not a prime.
        const bool binary = EC_GROUP_get_field_type(group) != NID_X9_62_prime_field;
        return {binary ? FieldKind::Binary : FieldKind::Prime, natural(p.get()), natural(a.get()),
                natural(b.get())};
    }

    Point affine(const EC_POINT* point) const {
        // Infinity has no affine coordinates, and a default Point stands for it.
        if (EC_POINT_is_at_infinity(group, point)) {
            return {};
        }
        const Bn x(BN_new());
        const Bn y(BN_new());
        EC_POINT_get_affine_coordinates(group, point, x.get(), y.get(), nullptr);
        return {natural(x.get()), natural(y.get())};
    }

    // k * G + l * q by OpenSSL.
    Point expected(const Natural& k, const Natural& l, const EC_POINT* q) const {
        const test::EcPoint sum(EC_POINT_new(group));
        EC_POINT_mul(group, sum.get(), bn(k).get(), q, bn(l).get(), test::bnContext());
        return affine(sum.get());
    }
};

TEST_P(Sums, AgreeWithOpenSslWhereTheHalvesMeetOrCarryAcrossLimbs) {
    const EC_POINT* g = EC_GROUP_get0_generator(group);
    const test::EcPoint minusG(EC_POINT_dup(g, group));
    EC_POINT_invert(group, minusG.get(), test::bnContext());
    const EC_POINT* q = EC_KEY_get0_public_key(key.peer.get());
    const Natural k = natural(EC_KEY_get0_private_key(key.peer.get()));
    const Natural ones64 = Natural::powerOfTwo(64) - 1;
    // Negative digits carry through runs of ones, across limbs.
    const Natural ones128 = Natural::powerOfTwo(128) - 1;
    struct Case {
        Natural k;
        Natural l;
        const EC_POINT* q;
    };
    // With G or -G as the second point the sums are known: k and k give 2kG with G and infinity
    // with -G, k and n - k give infinity, 1 and n - 2 give -G. The last case pads both scalars
    // with zero limbs.
    const Case cases[] = {
        {k, order - 2, q},
        {0, k, q},
        {k, 0, q},
        {0, 0, q},
        {ones64, ones128, q},
        {k, k, g},
        {k, k, minusG.get()},
        {k, order - k, g},
        {1, order - 2, g},
        {order - 1, order - 1, q},
        {k.resized(k.width() + 3), Natural(5).resized(k.width() + 3), q},
    };
    const Curve c = curve();
    const Point base = affine(g);
    for (const Case& test : cases) {
        const Point point = affine(test.q);
        const Point want = expected(test.k, test.l, test.q);
        EXPECT_EQ(sumOfMultiples(test.k, base, test.l, point, c), want)
            << BN_bn2hex(bn(test.k).get()) << " " << BN_bn2hex(bn(test.l).get());
        // ECDSA's r lies from 1 to n - 1, so infinity and a coordinate that is 0 modulo n have no
        // r to test.
        if (!want.isInfinity() && want.x % order != 0) {
            const Natural r = want.x % order;
            EXPECT_TRUE(sumOfMultiplesHasX(test.k, base, test.l, point, c, order, r));
            // The last argument is another value in that range, never r itself: r + 1 in general,
            // and 1 when r is n - 1.
            EXPECT_FALSE(
                sumOfMultiplesHasX(test.k, base, test.l, point, c, order, r % (order - 1) + 1));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Curves, Sums,
                         ::testing::Values("secp224r1", "secp384r1", "secp521r1", "brainpoolP512r1",
                                           "secp256k1", "sect163k1"));

}  // namespace
}  // namespace cryptomodule::ec
