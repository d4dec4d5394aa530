/*
 * Checks curve tables, point multiplication, point encodings and binary field arithmetic against
 * OpenSSL. An EcdsaKey holds one random key twice, as the library's records and as OpenSSL's
 * object, and the helpers run an operation on both and compare the numbers as hexadecimal text.
 * The later tests feed in encodings, points and fields that must be refused, and pin the code
 * returned for each. Some calls write to the caller's point, so the tests copy points where they
 * need them again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/cryptomodule/public_key/support.h"

namespace test {
namespace {

// Pins the layout of the rows: a field added or padded differently stops the build.
static_assert(sizeof(ECFpCurveParams) == 7200 && sizeof(ECF2mCurveParams) == 8744);

std::string text(const _PointEC& point) {
    return hexOf(point.x) + "," + hexOf(point.y);
}

// One template serves both kinds of row, because their common fields have the same names.
template <typename Row>
void expectRow(const Row& row, const EcdsaKey& key) {
    const _KCurveEC& curve = key.pub.curve;
    EXPECT_EQ(text({row.a, row.b}), text({curve.a, curve.b}));
    EXPECT_EQ(text({row.Gx, row.Gy}), text(key.pub.G));
    EXPECT_EQ(text({row.n, row.h}), text({curve.n, curve.h}));
    // Field elements take the word count of the field whatever their value: 6 words for degree
    // 163, 17 for 521. The order n has a length of its own.
    for (const _KLongInteger& element : {row.a, row.b, row.Gx, row.Gy}) {
        EXPECT_EQ(element.length, (EC_GROUP_get_degree(key.group()) + 31) / 32);
    }
    EXPECT_EQ(row.n.length, curve.n.length);
}

Bytes peerEncoding(const EcdsaKey& key, point_conversion_form_t form) {
    // Room for the longest form: at degree 571 a coordinate takes 72 bytes, so two and the leading
    // byte make 145. The return value is the length written.
    Bytes encoded(200);
    encoded.resize(EC_POINT_point2oct(key.group(), EC_KEY_get0_public_key(key.peer.get()), form,
                                      encoded.data(), encoded.size(), nullptr));
    return encoded;
}

void expectEncodingsAgree(const EcdsaKey& key) {
    Output compressed(256);
    Output hybrid(256);
    ASSERT_EQ(kPointtoCompressedOS(compressed, &key.pub.Q, &key.pub.curve), CRYPT_OK);
    ASSERT_EQ(kPointtoHybridOS(hybrid, &key.pub.Q, &key.pub.curve), CRYPT_OK);
    EXPECT_EQ(compressed.bytes(), peerEncoding(key, POINT_CONVERSION_COMPRESSED));
    EXPECT_EQ(hybrid.bytes(), peerEncoding(key, POINT_CONVERSION_HYBRID));
    // Reads OpenSSL's encodings, not the library's own, so that a mistake made alike in writing
    // and reading cannot cancel out.
    for (const auto form :
         {POINT_CONVERSION_COMPRESSED, POINT_CONVERSION_UNCOMPRESSED, POINT_CONVERSION_HYBRID}) {
        _PointEC point;
        ASSERT_EQ(kECPointDecompression(&point, Input(peerEncoding(key, form)), &key.pub.curve), 0);
        EXPECT_EQ(text(point), text(key.pub.Q));
    }
}

void expectMultiplesAgree(const EcdsaKey& key) {
    // Scalars need not be reduced or positive: the list has zero, a negative one and one of 600
    // bits, longer than the order of a curve over a 571-bit field.
    const _KLongInteger& n = key.pub.curve.n;
    // Around the order, the running sum meets the point to be added, or its negative.
    std::vector<_KLongInteger> scalars{number("0"), number("1"), number("-3"),
                                       number(std::string(150, 'F')), key.prv.d};
    // n - 1 gives the negative of G, n the point at infinity and n + 1 gives G again.
    for (const char* offset : {"-2", "-1", "0", "1", "2"}) {
        scalars.push_back(sum(n, number(offset)));
    }
    for (const _KLongInteger& k : scalars) {
        const EcPoint expected(EC_POINT_new(key.group()));
        EC_POINT_mul(key.group(), expected.get(), bn(k).get(), nullptr, nullptr, bnContext());
        // A fresh copy for each scalar, because kECMul negates the caller's point when the scalar
        // is negative.
        _PointEC base = key.pub.G;
        _PointEC product;
        ASSERT_EQ(kECMul(&product, &k, &base, &key.pub.curve), CRYPT_OK);
        EXPECT_EQ(text(product), text(key.record(expected.get()))) << hexOf(k);
    }
}

TEST(Curves, TablesHoldThePublishedParameters) {
    for (const TableRow& entry : tableRows()) {
        SCOPED_TRACE(entry.name);
        const EcdsaKey key(entry.name);
        const auto bits = static_cast<uint32_t>(EC_GROUP_get_degree(key.group()));
        if (entry.binary) {
            ECF2mCurveParams row;
            ECF2mIrp2mInfo reduction;
            expectRow(*GetECF2mCurveParams(&row, entry.index), key);
            EXPECT_EQ(row.m, bits);
            // The reduction is held in the row and also has a getter of its own; both must match
            // the same expected values.
            for (const auto& info : {row.reduction, *GetECF2mIrp2mInfo(&reduction, entry.index)}) {
                const ECF2mIrp2mInfo& expected = key.pub.curve.reduction;
                EXPECT_EQ(info.termCount, expected.termCount);
                EXPECT_TRUE(std::ranges::equal(info.exponents, expected.exponents));
                EXPECT_EQ(hexOf(info.polynomial), hexOf(expected.polynomial));
            }
        } else {
            ECFpCurveParams row;
            expectRow(*GetECFpCurveParams(&row, entry.index), key);
            EXPECT_EQ(row.bits, bits);
            EXPECT_EQ(hexOf(row.p), hexOf(key.pub.curve.p));
        }
    }
    for (const int32_t outside : {15, -1, 1000}) {
        ECFpCurveParams row;
        // Filled with ones beforehand, so that the zeros checked below can only come from the
        // call. An index outside the table still returns the caller's row, cleared, and not null.
        std::memset(&row, 1, sizeof row);
        EXPECT_EQ(GetECFpCurveParams(&row, outside), &row);
        EXPECT_EQ(row.bits + row.p.length + row.h.length, 0U);
    }
}

TEST(Curves, MultiplesAndEncodingsAgreeWithOpenSsl) {
    for (const TableRow& entry : tableRows()) {
        SCOPED_TRACE(entry.name);
        expectMultiplesAgree(EcdsaKey(entry.name));
        // Each round draws another key. With four of them both signs of y, and so both leading
        // bytes 2 and 3, turn up in 7 runs out of 8.
        for (int round = 0; round < 4; ++round) {
            const EcdsaKey key(entry.name);
            expectEncodingsAgree(key);
            Output uncompressed(256);
            ASSERT_EQ(kPointtoUnCompressedOS(uncompressed, &key.pub.Q), CRYPT_OK);
            EXPECT_EQ(uncompressed.bytes(), peerEncoding(key, POINT_CONVERSION_UNCOMPRESSED));
        }
    }
}

TEST(Curves, CallersOwnCurvesWork) {
    for (const char* name :
         {"brainpoolP256r1", "brainpoolP320r1", "brainpoolP512r1", "secp256k1", "sect131r1"}) {
        SCOPED_TRACE(name);
        expectMultiplesAgree(EcdsaKey(name));
        expectEncodingsAgree(EcdsaKey(name));
    }
    // A field of even degree has no half-trace.
    const EcdsaKey even("c2pnb208w1");
    _PointEC point;
    const Input encoded(peerEncoding(even, POINT_CONVERSION_COMPRESSED));
    ASSERT_EQ(kECPointDecompression(&point, encoded, &even.pub.curve), CRYPT_OK);
    EXPECT_EQ(text(point), text(even.pub.Q));
}

TEST(Curves, NegativeScalarNegatesTheCallersPoint) {
    EcdsaKey key("prime256v1");
    const _KLongInteger minusOne = number("-1");
    _PointEC product;
    // G itself is passed here, not a copy, because the change to it is part of what callers see.
    ASSERT_EQ(kECMul(&product, &minusOne, &key.pub.G, &key.pub.curve), CRYPT_OK);
    EXPECT_EQ(text(key.pub.G), text(product));
    // The negative of (x, y) is (x, p - y), so the two y add up to p. The old y comes from the
    // private record, as the public one has just been overwritten.
    EXPECT_EQ(hexOf(sum(product.y, key.prv.G.y)), hexOf(key.pub.curve.p));
}

TEST(Curves, BinaryPointWithZeroXDoublesToInfinity) {
    const _KCurveEC curve = EcdsaKey("sect163r2").pub.curve;
    // The leading byte and 21 bytes of x, all zero. On a binary curve x = 0 leaves y^2 = b, which
    // has exactly one root.
    Bytes encoded(22);
    encoded[0] = 2;
    _PointEC point;
    ASSERT_EQ(kECPointDecompression(&point, Input(encoded), &curve), CRYPT_OK);
    EXPECT_EQ(kECIsPointAtInfinity(&point), CRYPT_FALSE);

    // The negative of (x, y) is (x, x + y), so a point with x = 0 is its own negative and has
    // order two. An odd multiple gives the point back, an even one infinity.
    const _KLongInteger odd = number("0123456789ABCDEF");
    const _KLongInteger two = number("2");
    _PointEC product;
    ASSERT_EQ(kECMul(&product, &odd, &point, &curve), CRYPT_OK);
    EXPECT_EQ(text(product), text(point));
    ASSERT_EQ(kECMul(&product, &two, &point, &curve), CRYPT_OK);
    // Doubles infinity, with the same record as input and output.
    ASSERT_EQ(kECMul(&product, &two, &product, &curve), CRYPT_OK);
    EXPECT_EQ(kECIsPointAtInfinity(&product), CRYPT_TRUE);
    Output out(256);
    ASSERT_EQ(kPointtoCompressedOS(out, &product, &curve), CRYPT_OK);
    // SEC 1 writes infinity as a single zero byte.
    EXPECT_EQ(out.bytes(), Bytes{0});
}

TEST(Curves, MalformedEncodingsAreRefused) {
    for (const char* name : {"prime256v1", "sect163k1"}) {
        EcdsaKey key(name);
        Bytes offCurve = peerEncoding(key, POINT_CONVERSION_UNCOMPRESSED);
        Bytes unknownForm = offCurve;
        offCurve.back() ^= 1;
        // The forms start with 2 or 3, 4, and 6 or 7, so 5 names none of them.
        unknownForm[0] = 5;
        _PointEC point;
        // In turn: nothing, the encoding of infinity, two that are cut short, a point off the
        // curve, an unknown form and two that are far too long. Infinity is thus written but not
        // read back.
        for (const Bytes& encoded : {Bytes{}, Bytes{0}, Bytes{2}, Bytes{4, 1}, offCurve,
                                     unknownForm, Bytes(1026, 2), Bytes(4000, 4)}) {
            EXPECT_EQ(kECPointDecompression(&point, Input(encoded), &key.pub.curve),
                      CRYPT_ERR_EC_DECOMPRESSION)
                << name << " " << encoded.size();
        }
        EXPECT_EQ(kCheckPointInEC(&key.pub.Q, &key.pub.curve), CRYPT_TRUE);
        key.pub.Q.y.data[0] ^= 1;
        EXPECT_EQ(kCheckPointInEC(&key.pub.Q, &key.pub.curve), CRYPT_FALSE);
        // The point is still off the curve here, so this code shows that the kind of field is
        // judged before the point.
        key.pub.curve.fieldKind = 2;
        EXPECT_EQ(kCheckPointInEC(&key.pub.Q, &key.pub.curve), CRYPT_ERR_NOT_IMPLEMENTED);
    }
}

// The same residue as `value`, but not a field element: value + p, or value + f on a binary field.
_KLongInteger outsideTheField(const _KCurveEC& curve, const _KLongInteger& value) {
    if (curve.fieldKind != CRYPT_FIELD_BINARY) {
        return sum(value, curve.p);
    }
    // Adding f sets the bit of the field's degree, which a reduced element does not have, and
    // changes nothing modulo f.
    const Bn result(BN_new());
    BN_GF2m_add(result.get(), bn(value).get(), bn(curve.reduction.polynomial).get());
    return number(result.get());
}

// The parts are views, often of temporaries in the call itself. These last until the full
// expression ends, by which time their bytes have been copied.
Bytes join(std::initializer_list<ByteView> parts) {
    Bytes joined;
    for (const ByteView part : parts) {
        joined.insert(joined.end(), part.begin(), part.end());
    }
    return joined;
}

// Big-endian in `size` bytes, or in more when the value needs them.
Bytes written(const _KLongInteger& value, size_t size) {
    // For degree 233, value + f has 234 bits and still fits the 30 bytes of a coordinate, so only
    // its range gives it away. For a 256-bit prime, value + p mostly needs a 33rd byte.
    return bytesOf(value, std::max<size_t>(size, BN_num_bytes(bn(value).get())));
}

// Strings that name the peer's point once a coordinate is reduced, or whose coordinates are not
// of the field's length: SEC 1 refuses every one of them.
TEST(Curves, CoordinatesOutsideTheFieldAreRefused) {
    for (const TableRow& row : tableRows()) {
        SCOPED_TRACE(row.name);
        const EcdsaKey key(row.name);
        const _KCurveEC& curve = key.pub.curve;
        const size_t size = (EC_GROUP_get_degree(key.group()) + 7) / 8;
        const auto& [x, y] = key.pub.Q;
        const _KLongInteger& modulus =
            curve.fieldKind == CRYPT_FIELD_BINARY ? curve.reduction.polynomial : curve.p;
        // OpenSSL's leading byte, 2 or 3, carries the bit for y; setting 4 as well gives the
        // matching hybrid form, 6 or 7.
        const uint8_t compressed = peerEncoding(key, POINT_CONVERSION_COMPRESSED)[0];
        const auto hybrid = static_cast<uint8_t>(compressed | 4);
        const Bytes X = written(x, size);
        const Bytes Y = written(y, size);
        const Bytes highX = written(outsideTheField(curve, x), size);
        const Bytes highY = written(outsideTheField(curve, y), size);
        // The first two have x equal to the modulus, which is 0 once reduced. Five more carry an
        // unreduced coordinate. The rest have correct values with zero bytes put in front, or Y
        // without its first byte; in two of them both coordinates are one byte too long, so the
        // string still splits evenly.
        const Bytes cases[] = {
            join({Bytes{2}, written(modulus, size)}),
            join({Bytes{3}, written(modulus, size)}),
            join({Bytes{compressed}, highX}),
            join({Bytes{4}, highX, Y}),
            join({Bytes{4}, X, highY}),
            join({Bytes{hybrid}, highX, Y}),
            join({Bytes{hybrid}, X, highY}),
            join({Bytes{compressed, 0}, X}),
            join({Bytes{4}, X, Bytes{0}, Y}),
            join({Bytes{4, 0}, X, Bytes{0}, Y}),
            join({Bytes{hybrid, 0}, X, Bytes{0}, Y}),
            join({Bytes{4}, X, ByteView(Y).subspan(1)}),
        };
        std::vector<Bytes> refused(std::begin(cases), std::end(cases));
        if (row.binary) {
            // Y is read, so the bit that the first byte gives for y / x must agree with it.
            refused.push_back(join({Bytes{static_cast<uint8_t>(hybrid ^ 1)}, X, Y}));
        }
        for (const Bytes& encoded : refused) {
            _PointEC point;
            EXPECT_EQ(kECPointDecompression(&point, Input(encoded), &curve),
                      CRYPT_ERR_EC_DECOMPRESSION)
                << platform::toHex(encoded);
        }
        const _PointEC highPoints[] = {{outsideTheField(curve, x), y},
                                       {x, outsideTheField(curve, y)}};
        // Nor is such a point written, or multiplied as if it were reduced.
        const _KLongInteger scalars[] = {number("3"), number("-3")};
        for (const _PointEC& point : highPoints) {
            EXPECT_EQ(kCheckPointInEC(&point, &curve), CRYPT_FALSE);
            Output out(512);
            EXPECT_EQ(kPointtoCompressedOS(out, &point, &curve), CRYPT_ERR_EC_POINT);
            EXPECT_EQ(kPointtoHybridOS(out, &point, &curve), CRYPT_ERR_EC_POINT);
            for (const _KLongInteger& k : scalars) {
                // The base must come back unchanged even for -3, so the refusal has to come before
                // the negation that a negative scalar makes in the caller's record.
                _PointEC base = point;
                _PointEC product;
                EXPECT_EQ(kECMul(&product, &k, &base, &curve), CRYPT_ERR_EC_POINT);
                EXPECT_EQ(text(base), text(point));
            }
        }
        // The genuine point still passes, so the refusals above are due to the unreduced
        // coordinates.
        EXPECT_EQ(kCheckPointInEC(&key.pub.Q, &curve), CRYPT_TRUE);
    }
}

TEST(Curves, XWithoutAPointGivesTheCodeOfItsField) {
    // The code does not tell prime fields from binary ones: secp224k1 has a prime field, yet gives
    // the same code as sect233r1. Its p is 5 modulo 8, while those of prime256v1 and secp224r1 are
    // 7 and 1.
    const std::pair<const char*, ReturnCode> cases[] = {{"prime256v1", CRYPT_ERR_NO_SQUARE_ROOT},
                                                        {"secp224r1", CRYPT_ERR_NO_SQUARE_ROOT},
                                                        {"secp224k1", CRYPT_ERR_EC_DECOMPRESSION},
                                                        {"sect233r1", CRYPT_ERR_EC_DECOMPRESSION}};
    for (const auto& [name, code] : cases) {
        const EcdsaKey key(name);
        const EcPoint peerPoint(EC_POINT_new(key.group()));
        Bytes encoded = peerEncoding(key, POINT_CONVERSION_COMPRESSED);
        // About half of all x have a point, so stepping the last byte of a valid encoding soon
        // reaches one that OpenSSL refuses.
        while (EC_POINT_oct2point(key.group(), peerPoint.get(), encoded.data(), encoded.size(),
                                  nullptr)) {
            ++encoded.back();
        }
        _PointEC point;
        EXPECT_EQ(kECPointDecompression(&point, Input(encoded), &key.pub.curve), code) << name;
    }
}

TEST(Curves, ABinaryFieldOfMoreThanFiveTermsIsRefused) {
    // The curves' fields have three or five terms. Every further term lengthens each reduction: a
    // point over a field of degree 113 and 113 terms took over a second to decompress.
    _KCurveEC curve = EcdsaKey("sect163r2").pub.curve;
    _KLongInteger& polynomial = curve.reduction.polynomial;
    // Adds 13 terms below the leading one, so the degree stays 163. Bit 150 is bit 22 of word 4.
    // termCount and the exponents keep their old values, so only the polynomial shows the new
    // terms.
    for (const int bit : {150, 151, 152, 153, 154, 155, 156, 157, 158, 159, 160, 161, 162}) {
        polynomial.data[bit / 32] |= 1U << (bit % 32);
    }
    // 21 bytes hold 168 bits and the field has 163, so the top byte may be at most 7. With x in
    // range, the refusal cannot be put down to the encoding.
    Bytes encoded(22, 0x5A);
    encoded[0] = 2;
    encoded[1] = 7;  // Of degree below 163.
    _PointEC point;
    EXPECT_EQ(kECPointDecompression(&point, Input(encoded), &curve), CRYPT_ERR_INVALID_PARAMETER);
    _KLongInteger out;
    // The multiplication refuses such a field by itself too, not only when reached through
    // decompression.
    EXPECT_EQ(kF2mMult(&out, &curve.a, &curve.b, &curve.reduction), CRYPT_ERR_INVALID_PARAMETER);
}

TEST(Curves, BinaryFieldAgreesWithOpenSsl) {
    // Fields of 4 and of 18 words. The coordinates of a random public point serve as two random
    // elements.
    for (const char* name : {"sect113r1", "sect571r1"}) {
        const EcdsaKey key(name);
        const auto& [x, y] = key.pub.Q;
        const ECF2mIrp2mInfo& reduction = key.pub.curve.reduction;
        const Bn polynomial = bn(reduction.polynomial);
        const Bn expected(BN_new());
        _KLongInteger out;
        BN_GF2m_mod_mul(expected.get(), bn(x).get(), bn(y).get(), polynomial.get(), bnContext());
        ASSERT_EQ(kF2mMult(&out, &x, &y, &reduction), CRYPT_OK);
        EXPECT_EQ(hexOf(out), hexOf(number(expected.get())));
        BN_GF2m_mod_inv(expected.get(), bn(x).get(), polynomial.get(), bnContext());
        ASSERT_EQ(kF2mInverse(&out, &x, &reduction), CRYPT_OK);
        EXPECT_EQ(hexOf(out), hexOf(number(expected.get())));

        // A zero factor is refused as a parameter and not answered with zero. The output held the
        // inverse until now, so its length of 0 shows that a failure clears it.
        const _KLongInteger zero{};
        EXPECT_EQ(kF2mMult(&out, &x, &zero, &reduction), CRYPT_ERR_INVALID_PARAMETER);
        EXPECT_EQ(out.length, 0);
    }
}

}  // namespace
}  // namespace test
