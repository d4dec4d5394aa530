/*
 * Runs the toolkit's ECDSA keys and signatures against the openssl command, so that each side has
 * to read what the other wrote. The parameterised tests take one curve at a time through keys,
 * signing and verification in both directions; the plain tests pin down single rules, several of
 * them with fixed bytes. Work passes between the two sides through files, above all key.der and
 * signature, so the step that writes a file has to come before the openssl call that names it.
 */
#include "pkitoolkit/src/crypto/ecdsa_key_pair_generator.h"
#include "pkitoolkit/src/crypto/ecdsa_signature.h"
#include "pkitoolkit/src/crypto/rsa_keys.h"
#include "tests/pkitoolkit/crypto/peer.h"

namespace {

using test::encoded;
using test::hexArray;
using test::opensslOn;

struct Curve {
    std::string name;
    EC_FIELD_MODE field;
    int row;
    int bits;
};

// The row is the index passed to _ECCFpCurveMode or _ECCF2mCurveMode, and the two fields count
// their rows separately: row 1 is secp112r2 in one and sect113r1 in the other.
const Curve kCurves[] = {
    {"secp112r1", kPrimeField, 0, 112},   {"secp112r2", kPrimeField, 1, 112},
    {"secp160r1", kPrimeField, 2, 160},   {"secp160k1", kPrimeField, 3, 160},
    {"secp224r1", kPrimeField, 7, 224},   {"secp224k1", kPrimeField, 8, 224},
    {"secp384r1", kPrimeField, 13, 384},  {"secp521r1", kPrimeField, 14, 521},
    {"sect113r1", kBinaryField, 1, 113},  {"sect163k1", kBinaryField, 2, 163},
    {"sect163r1", kBinaryField, 3, 163},  {"c2pnb163v1", kBinaryField, 5, 163},
    {"c2pnb163v2", kBinaryField, 6, 163}, {"c2pnb163v3", kBinaryField, 7, 163},
    {"sect233k1", kBinaryField, 8, 233},  {"sect233r1", kBinaryField, 9, 233},
    {"sect283k1", kBinaryField, 13, 283}, {"sect409k1", kBinaryField, 15, 409},
    {"sect571k1", kBinaryField, 17, 571},
};

// Short enough for the smallest order, since the module never cuts a digest as openssl does.
const ByteArray kDigest("12345678");

// Also leaves the key in key.der, so each call replaces the key that later openssl calls use.
ByteArray opensslKey(const std::string& curve, const std::string& form = "named_curve") {
    return test::opensslKey("-algorithm EC -pkeyopt group:" + curve + " -pkeyopt encoding:" + form);
}

bool verifies(PublicKey& key, const ByteArray& digest, const ByteArray& rawValue) {
    ECDSASignature engine;
    engine.initVerify(&key, true);
    engine.update(digest);
    return engine.verify(&rawValue);
}

class EveryCurve : public testing::TestWithParam<Curve> {};

TEST_P(EveryCurve, OpensslReadsOurKeysAndVerifiesOurSignatures) {
    const Curve& curve = GetParam();
    for (const auto& [domain, form, formName] :
         {std::tuple{kNamedDomain, kUncompressedPoints, "uncompressed"},
          {kNamedDomain, kHybridPoints, "hybrid"},
          {kExplicitDomain, kCompressedPoints, "compressed"}}) {
        SCOPED_TRACE(formName);
        ECDSAKeyPairGenerator generator;
        if (curve.field == kPrimeField) {
            generator.initialize(curve.field, _ECCFpCurveMode{curve.row}, domain, form);
        } else {
            generator.initialize(curve.field, _ECCF2mCurveMode{curve.row}, domain, form);
        }
        generator.generateKeyPair();
        generator.getPrivateKey()->encodeFile("key.der", true);
        // Has openssl read our private key and write the matching public key, always with a named
        // curve but in the point form under test.
        const std::string rewrite =
            std::string(" -pubout -outform DER -param_enc named_curve") + " -conv_form " + formName;
        const ByteArray ours = encoded(*generator.getPublicKey());
        const ByteArray theirs(test::openssl("ec -in key.der" + rewrite));
        // A key with explicit parameters is first rewritten by openssl to name its curve, as the
        // expected one does; a named one has to match as it stands.
        EXPECT_EQ(domain == kNamedDomain ? ours : opensslOn(ours, "ec -pubin" + rewrite), theirs);

        ECDSASignature engine;
        ByteArray rawValue;
        engine.initSign(generator.getPrivateKey(), nullptr, true);
        engine.update(kDigest);
        engine.sign(&rawValue);
        // Each half has bits / 8 + 1 bytes: 21 for 160 bits, where the order of secp160r1 needs
        // 161 bits, and 66 for 521.
        EXPECT_EQ(rawValue.length(), 2U * (curve.bits / 8 + 1));
        engine.encodeFile("signature", true);
        opensslOn(kDigest, "pkeyutl -verify -inkey key.der -sigfile signature");
    }
}

TEST_P(EveryCurve, ReadsOpensslsKeysAndVerifiesItsSignatures) {
    for (const char* form : {"named_curve", "explicit"}) {
        SCOPED_TRACE(form);
        const ByteArray privateDer = opensslKey(GetParam().name, form);
        ECDSAPrivateKey privateKey;
        ECDSAPublicKey publicKey;
        privateKey.decode(privateDer);
        publicKey.decode(test::publicKeyOf(privateDer));
        // Holds for both forms, so a decoded key keeps track of whether its curve came as a name
        // or as explicit parameters.
        EXPECT_EQ(encoded(privateKey), privateDer);
        EXPECT_EQ(publicKey.getECOption()->getFieldSize(), GetParam().bits);
        EXPECT_TRUE(ECDSAKeyPairGenerator::validateKeyPair(&privateKey, &publicKey));

        ECDSASignature engine;
        ByteArray rawValue;
        engine.decode(opensslOn(kDigest, "pkeyutl -sign -inkey key.der"));
        // DER integers have no fixed width, so the field size is passed to set the width of both
        // halves.
        engine.getSign(&rawValue, GetParam().bits);
        EXPECT_TRUE(verifies(publicKey, kDigest, rawValue));
        EXPECT_FALSE(verifies(publicKey, "12345679", rawValue));
    }
}

INSTANTIATE_TEST_SUITE_P(Ecdsa, EveryCurve, testing::ValuesIn(kCurves),
                         [](const auto& curve) { return curve.param.name; });

TEST(Ecdsa, ALongDigestCountsWholeModuloTheOrder) {
    ECDSAPrivateKey key;
    key.decode(opensslKey("secp160r1"));
    // The order of secp160r1 followed by three zero bytes, thus the order times 2^24. With kDigest
    // behind it, the 32-byte input is a multiple of the order plus kDigest, so openssl accepts the
    // signature for kDigest alone. Cutting the input to its leftmost bits would give another
    // value.
    const ByteArray multipleOfOrder = hexArray("0100000000000000000001F4C8F927AED3CA752257 000000");
    ECDSASignature engine;
    ByteArray rawValue;

    engine.initSign(&key, nullptr, true);
    engine.update(multipleOfOrder + kDigest);
    engine.sign(&rawValue);

    engine.encodeFile("signature", true);
    EXPECT_THAT(opensslOn(kDigest, "pkeyutl -verify -inkey key.der -sigfile signature").c_str(),
                testing::HasSubstr("Verified Successfully"));
}

TEST(Ecdsa, KeyNamesTheCurveReallyUsed) {
    ECDSAKeyPairGenerator generator;
    generator.initialize(kPrimeField, kSecp160r1, kNamedDomain, kUncompressedPoints);
    generator.setPrimeCurveName(kSecp384r1);
    generator.generateKeyPair();
    const ByteArray der = encoded(*generator.getPrivateKey());
    EXPECT_EQ(encoded(*generator.getPublicKey()), test::publicKeyOf(der));
    EXPECT_EQ(generator.getPublicKey()->getECOption()->getCurveOID()->getDotValNotation(),
              "1.3.132.0.34");

    // A row without a usable curve fails in generateKeyPair, not in the setter, and the pair made
    // before stays in place.
    generator.setPrimeCurveName(_ECCFpCurveMode{12});
    EXPECT_FAILURE(PKIException, 2005, "커브", generator.generateKeyPair());
    EXPECT_EQ(encoded(*generator.getPrivateKey()), der);
    EXPECT_TRUE(generator.validateKeyPair(generator.getPrivateKey(), generator.getPublicKey()));
}

TEST(Ecdsa, P256IsReadOnlyFromExplicitParametersAndUnknownFieldsNotAtAll) {
    ECDSAPrivateKey key;
    key.decode(opensslKey("prime256v1", "explicit"));
    EXPECT_THAT(key.toString(), testing::HasSubstr("\tFieldType=Prime-p\n\t\t00FFFFFFFF00000001"));

    ECDSASignature engine;
    ByteArray rawValue;
    engine.initSign(&key, nullptr, false);
    engine.update("a message");
    engine.sign(&rawValue);
    // The engine hashes the message itself, for this key with SHA-256. This check has to precede
    // the next opensslKey call, which overwrites key.der.
    EXPECT_TRUE(test::opensslVerifies("a message", encoded(engine), "-sha256"));

    const ByteArray before = encoded(key);
    EXPECT_FAILURE(PKIException, 2005, "커브", key.decode(opensslKey("prime256v1")));
    EXPECT_FAILURE(PKIException, 2005, "커브", key.decode(opensslKey("sect193r1", "explicit")));
    EXPECT_EQ(encoded(key), before);
}

TEST(Ecdsa, TakesALongPointInTheFormOfATokenAndOnlyOnTheCurve) {
    const ByteArray der = test::publicKeyOf(opensslKey("secp521r1"));
    const ByteArray domain = hexArray("0605 2b81040023");
    // An OCTET STRING header, 04 81 85, before the point of 0x85 = 133 bytes: the octet 04 and two
    // coordinates of 66 bytes.
    ByteArray wrapped = hexArray("048185") + ByteArray(der.view().last(0x85));
    ECDSAPublicKey key;
    key.setECDomainAndPubKeyString(&domain, &wrapped);
    EXPECT_EQ(encoded(key), der);

    // Offset 10 lies past the 3 header bytes and the point's leading 04, so the flipped bit is in
    // x and the point leaves the curve.
    wrapped.set(10, wrapped.at(10) ^ 1U);
    for (const ByteArray& point : {wrapped, hexArray("04"), ByteArray()}) {
        EXPECT_FAILURE(PKIException, 2005, "Point Decompression",
                       key.setECDomainAndPubKeyString(&domain, &point));
    }
    const ByteArray implicitDomain = hexArray("0500");
    EXPECT_FAILURE(PKIException, 2005, "ECDomain",
                   key.setECDomainAndPubKeyString(&implicitDomain, &wrapped));
}

TEST(Ecdsa, ConvertsRawValuesToBothDerForms) {
    const ByteArray rawValue = hexArray("000080 000001");
    // Here r is 0x80 and s is 1. As an INTEGER, r gets a leading zero octet to stay positive; in
    // the other form it is an OCTET STRING of four bytes, and the whole is wrapped in [0].
    for (const auto& [mode, der] : {std::pair{kSignAsTwoIntegers, "3007 02020080 020101"},
                                    {kSignAsPointAndInteger, "a00b 3009 040400000080 020101"}}) {
        ECDSASignature writer;
        writer.setSignInfoMode(mode);
        writer.setSign(&rawValue);
        EXPECT_EQ(encoded(writer), hexArray(der));

        ECDSASignature reader;
        ByteArray back;
        reader.decode(hexArray(der));
        reader.getSign(&back, 16);
        EXPECT_EQ(back, rawValue);
    }
}

TEST(Ecdsa, RefusesOtherKeysAndOutOfRangeValues) {
    ECDSAPublicKey key;
    key.decode(test::publicKeyOf(opensslKey("secp224r1")));
    RSAPublicKey otherKind;
    EXPECT_FALSE(verifies(otherKind, kDigest, hexArray("0101")));
    // 58 bytes is the regular length for 224 bits, 2 * (28 + 1), but r and s are zero and must be
    // at least 1. Such values give false, whereas 514 bytes throw.
    for (const size_t size : {0, 58, 513}) {
        EXPECT_FALSE(verifies(key, kDigest, ByteArray(std::string(size, '\0'))));
    }
    EXPECT_FAILURE(InitializationException, 2007, "너무 큽니다",
                   verifies(key, kDigest, ByteArray(std::string(514, '\1'))));
}

}  // namespace
