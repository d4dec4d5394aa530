// P-256's own arithmetic on each of its code paths, against OpenSSL.
#include <gtest/gtest.h>

#include <random>

#include "cryptomodule/ec/p256.h"
#include "cryptomodule/ec/p256_field.h"
#include "tests/cryptomodule/public_key/support.h"

namespace cryptomodule::ec {
namespace {

using test::Bn;
using test::bn;

// The limbs are read as 32 little-endian bytes, lowest limb first, which relies on a little-endian
// machine. The stored value is taken as it is, with no change of form.
Bn bn(const p256::Fe& value) {
    return Bn(BN_lebin2bn(reinterpret_cast<const uint8_t*>(value.data()), 32, nullptr));
}

// The value must be below 2^256 to fit the four limbs; shorter ones are padded with zero bytes at
// the top.
Natural natural(const BIGNUM* value) {
    Natural result = Natural::zeros(4);
    BN_bn2lebinpad(value, reinterpret_cast<uint8_t*>(result.data()), 32);
    return result;
}

Bn hexBn(const char* digits) {
    BIGNUM* value = nullptr;
    BN_hex2bn(&value, digits);
    return Bn(value);
}

// Mostly limbs at which carries go wrong.
Limb awkwardLimb(std::mt19937_64& random) {
    // Zero and all ones let a borrow or carry run through a whole limb, and 0xFFFFFFFF and
    // 0xFFFFFFFF00000001 are limbs of the prime itself. All ones is listed twice, so it comes up
    // in at least one of five draws.
    const Limb choices[] = {0,
                            1,
                            ~Limb{0},
                            ~Limb{0},
                            Limb{1} << 63,
                            0xFFFFFFFF,
                            0xFFFFFFFF00000000,
                            0xFFFFFFFF00000001,
                            random(),
                            random()};
    return choices[random() % std::size(choices)];
}

TEST(P256, FieldArithmeticAgreesWithOpenSslOnEveryPath) {
    BN_CTX* context = test::bnContext();
    const Bn prime = bn(p256::kPrime);
    const Bn r(BN_new());
    // multiply and square return a * b / 2^256 modulo the prime, Montgomery's form of the product,
    // so the plain product is multiplied by the inverse of 2^256 before comparing. Sums and
    // differences need no such factor.
    BN_set_bit(r.get(), 256);
    const Bn rInverse(BN_mod_inverse(nullptr, r.get(), prime.get(), context));
    const Bn expected(BN_new());
    // The default seed gives the same numbers on each run, so a failing round can be repeated.
    std::mt19937_64 random;
    for (const p256::Arithmetic& path : p256::arithmetics()) {
        SCOPED_TRACE(path.name);
        for (int round = 0; round < 20000; ++round) {
            p256::Fe a;
            p256::Fe b;
            // Four free limbs can exceed the prime, but 2^256 is less than twice the prime, so
            // subtracting it once is enough.
            for (size_t i = 0; i < 4; ++i) {
                a[i] = awkwardLimb(random);
                b[i] = awkwardLimb(random);
            }
            // Elements are below the prime, and p - 1 is the largest.
            reduceOnce(a.data(), 0, p256::kPrime.data(), 4);
            reduceOnce(b.data(), 0, p256::kPrime.data(), 4);
            // 0 - 1 gives p - 1 and 0 - 2 gives p - 2: round 0 tests the first, round 7 the
            // second.
            if (round % 7 == 0) {
                a = p256::subtract(p256::Fe{}, p256::Fe{1 + static_cast<Limb>(round % 2)});
            }
            const Bn x = bn(a);
            const Bn y = bn(b);
            ASSERT_LT(BN_cmp(x.get(), prime.get()), 0);
            BN_mod_mul(expected.get(), x.get(), y.get(), prime.get(), context);
            BN_mod_mul(expected.get(), expected.get(), rInverse.get(), prime.get(), context);
            ASSERT_EQ(BN_cmp(bn(path.multiply(a, b)).get(), expected.get()), 0) << round;
            BN_mod_mul(expected.get(), x.get(), x.get(), prime.get(), context);
            BN_mod_mul(expected.get(), expected.get(), rInverse.get(), prime.get(), context);
            ASSERT_EQ(BN_cmp(bn(path.square(a)).get(), expected.get()), 0) << round;
            BN_mod_add(expected.get(), x.get(), y.get(), prime.get(), context);
            ASSERT_EQ(BN_cmp(bn(p256::add(a, b)).get(), expected.get()), 0) << round;
            BN_mod_sub(expected.get(), x.get(), y.get(), prime.get(), context);
            ASSERT_EQ(BN_cmp(bn(p256::subtract(a, b)).get(), expected.get()), 0) << round;
        }
    }
}

class P256Points : public ::testing::Test {
protected:
    // group and order point into the key and are initialised from it, so it has to be declared
    // before them.
    const test::EcdsaKey key{"prime256v1"};
    const EC_GROUP* group = key.group();
    const BIGNUM* order = EC_GROUP_get0_order(group);

    Point affine(const EC_POINT* point) const {
        if (EC_POINT_is_at_infinity(group, point)) {
            return {};
        }
        const Bn x(BN_new());
        const Bn y(BN_new());
        EC_POINT_get_affine_coordinates(group, point, x.get(), y.get(), nullptr);
        return {natural(x.get()), natural(y.get())};
    }

    // k * G + l * q by OpenSSL.
    Point expected(const Natural& k, const Natural& l, const Point& q) const {
        // q must be a finite point on the curve, as OpenSSL rejects other coordinates. A caller
        // with no need of q passes l = 0 and the base point.
        const test::EcPoint peerQ(EC_POINT_new(group));
        EC_POINT_set_affine_coordinates(group, peerQ.get(), bn(q.x).get(), bn(q.y).get(), nullptr);
        const test::EcPoint sum(EC_POINT_new(group));
        EC_POINT_mul(group, sum.get(), bn(k).get(), peerQ.get(), bn(l).get(), test::bnContext());
        return affine(sum.get());
    }

    Natural orderPlus(long offset) const {
        const Bn value(BN_dup(order));
        if (offset < 0) {
            BN_sub_word(value.get(), static_cast<BN_ULONG>(-offset));
        } else {
            BN_add_word(value.get(), static_cast<BN_ULONG>(offset));
        }
        return natural(value.get());
    }

    Natural randomScalar() const {
        const Bn value(BN_new());
        BN_rand_range(value.get(), order);
        return natural(value.get());
    }

    Point base() const { return affine(EC_GROUP_get0_generator(group)); }
};

TEST_F(P256Points, BaseMultiplesAgreeWithOpenSslOnBothPaths) {
    // Scalars at and above the order must work too, up to 2^256 - 1. 65 is the first value above
    // the largest digit, 64, so it is written as 128 - 63 and carries into the next window.
    std::vector<Natural> scalars{0, 1, 2, 65, orderPlus(-1), orderPlus(-2), orderPlus(0),
                                 orderPlus(1), natural(hexBn(std::string(64, 'F').c_str()).get()),
                                 natural(hexBn(("8" + std::string(63, '0')).c_str()).get()),
                                 // Every window's digit is the largest, 64, or its negative.
                                 natural(hexBn(std::string(64, '4').c_str()).get()),
                                 natural(hexBn(std::string(64, 'C').c_str()).get())};
    for (int i = 0; i < 40; ++i) {
        scalars.push_back(randomScalar());
    }
    // j * 2^(7i) takes entry j of row i of the table (and for j = 64, entry 1 of the next row),
    // up to 2^256.
    for (size_t row = 0; row < 37; ++row) {
        // Row 36 starts at bit 252, which leaves 4 bits below 2^256 and so columns up to 15. That
        // makes 36 * 64 + 15 = 2319 scalars.
        for (Limb column = 1; column <= (row < 36 ? 64 : 15); ++column) {
            scalars.push_back(Natural(column) << (7 * row));
        }
    }
    for (const Natural& k : scalars) {
        const Point want = expected(k, 0, base());
        EXPECT_EQ(p256::multiplyBase(k), want) << BN_bn2hex(bn(k).get());
        EXPECT_EQ(p256::multiplyBasePortable(k), want) << BN_bn2hex(bn(k).get());
    }
}

TEST_F(P256Points, SumsWithTheBaseCoverEveryCaseOnBothPaths) {
    const Point g = base();
    // -G has the x of G and p - y for its y; the constant is the prime p.
    const Point minusG{
        g.x,
        natural(hexBn("FFFFFFFF00000001000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFF").get()) -
            g.y};
    const Natural k = randomScalar();
    // q is a random multiple of G, so k * G and l * q have no arranged relation in the first two
    // cases.
    const Point q = expected(0, randomScalar(), g);
    struct Case {
        Natural k;
        Natural l;
        Point q;
    };
    const Case cases[] = {
        {k, randomScalar(), q},
        {randomScalar(), randomScalar(), q},
        {k, k, g},                             // The two halves meet: a doubling.
        {k, k, minusG},                        // They cancel.
        {k, orderPlus(0) - k, g},              // So do these.
        {0, k, q},                             // Nothing from the base point.
        {k, 0, q},                             // Nothing from q.
        {orderPlus(-1), orderPlus(-1), q},     // The longest forms.
        {1, 1, expected(orderPlus(-2), 0, g)}  // G + (n - 2) G = -G.
    };
    const Natural n = orderPlus(0);
    for (const Case& c : cases) {
        const Point want = expected(c.k, c.l, c.q);
        EXPECT_EQ(p256::sumWithBase(c.k, c.l, c.q), want) << BN_bn2hex(bn(c.k).get());
        EXPECT_EQ(p256::sumWithBasePortable(c.k, c.l, c.q), want) << BN_bn2hex(bn(c.k).get());
        // The point at infinity has no x, and (0, 0) stands for it.
        const Natural r = want.isInfinity() ? Natural(1) : want.x % n;
        // The function is asked whether the sum's x modulo n equals r, the test that ends an ECDSA
        // verification. At infinity r is 1, an ordinary value, and the answer must still be no.
        EXPECT_EQ(p256::sumWithBaseHasX(c.k, c.l, c.q, r), !want.isInfinity());
        EXPECT_EQ(p256::sumWithBaseHasXPortable(c.k, c.l, c.q, r), !want.isInfinity());
        // r % (n - 1) + 1 is a value from 1 to n - 1 that differs from r: 5 becomes 6, and n - 1
        // becomes 1.
        EXPECT_FALSE(p256::sumWithBaseHasX(c.k, c.l, c.q, r % (n - 1) + 1));
    }
}

}  // namespace
}  // namespace cryptomodule::ec
