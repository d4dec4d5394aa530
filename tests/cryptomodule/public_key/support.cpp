/*
 * Converts integers, curves, points and keys between the module's fixed-size records and OpenSSL
 * objects, so that tests can hold the module against an independent implementation. Integers cross
 * through bn() one way and number() the other, and the curve records, hex and byte strings and key
 * constructors are built on that pair. The constructors let OpenSSL generate a key, keep it as the
 * peer and copy its parts into the records. An OpenSSL call that fails under check() throws, which
 * ends the test before it compares garbage.
 */
#include "tests/cryptomodule/public_key/support.h"

#include <openssl/objects.h>

#include <algorithm>
#include <stdexcept>

namespace test {
namespace {

void check(bool succeeded) {
    if (!succeeded) {
        throw std::runtime_error("OpenSSL failed");
    }
}

_KCurveEC curveRecord(const EC_GROUP* group) {
    const Bn modulus(BN_new());
    const Bn a(BN_new());
    const Bn b(BN_new());
    check(EC_GROUP_get_curve(group, modulus.get(), a.get(), b.get(), nullptr));
    _KCurveEC curve{};
    curve.a = number(a.get());
    curve.b = number(b.get());
    curve.n = number(EC_GROUP_get0_order(group));
    curve.h = number(EC_GROUP_get0_cofactor(group));
    if (EC_GROUP_get_field_type(group) == NID_X9_62_prime_field) {
        curve.p = number(modulus.get());
        return curve;
    }
    curve.fieldKind = CRYPT_FIELD_BINARY;
    curve.reduction.polynomial = number(modulus.get());
    // Walks the set bits from the top, so the exponents come out in descending order: x^163 + x^7
    // + x^6 + x^3 + 1 gives 163, 7, 6, 3, 0 and a termCount of 5.
    for (int exponent = BN_num_bits(modulus.get()); exponent-- > 0;) {
        if (BN_is_bit_set(modulus.get(), exponent)) {
            curve.reduction.exponents[curve.reduction.termCount++] = exponent;
        }
    }
    return curve;
}

}  // namespace

BN_CTX* bnContext() {
    // Created on first use and kept until the process ends. Callers share it, so it must not be
    // used from two threads at once.
    static const platform::CHandle<BN_CTX, BN_CTX_free> context(BN_CTX_new());
    return context.get();
}

Bn bn(const _KLongInteger& record) {
    // Record words are 32 bits wide, least significant first, so on a little-endian machine the
    // used words already form a little-endian byte string.
    Bn value(
        BN_lebin2bn(reinterpret_cast<const uint8_t*>(record.data), 4 * record.length, nullptr));
    BN_set_negative(value.get(), record.sign == CRYPT_LI_NEGATIVE);
    return value;
}

_KLongInteger number(const BIGNUM* value) {
    _KLongInteger record{};
    record.sign = BN_is_negative(value) ? CRYPT_LI_NEGATIVE : CRYPT_LI_POSITIVE;
    // Rounds up to whole words: 32 bits give 1, 33 give 2, and zero gives a length of 0.
    record.length = static_cast<uint16_t>((BN_num_bits(value) + 31) / 32);
    // Pads to the whole array, which leaves zeros above length. A value too large for the record
    // makes the call fail and check() throw.
    check(BN_bn2lebinpad(value, reinterpret_cast<uint8_t*>(record.data), sizeof record.data) > 0);
    return record;
}

_KLongInteger number(const std::string& hex) {
    BIGNUM* value = nullptr;
    // With value null, BN_hex2bn allocates the number, which Bn then owns. The result is the count
    // of digits read, so an empty string throws.
    check(BN_hex2bn(&value, hex.c_str()) > 0);
    return number(Bn(value).get());
}

_KLongInteger sum(const _KLongInteger& a, const _KLongInteger& b) {
    const Bn result = bn(a);
    check(BN_add(result.get(), result.get(), bn(b).get()));
    return number(result.get());
}

std::vector<_KLongInteger> noncesOutside(const _KLongInteger& order) {
    _KLongInteger zero{};
    // This zero has one word, unlike the zero that number() gives, whose length is 0.
    zero.length = 1;
    _KLongInteger longest{};
    longest.length = CRYPT_LI_WORDS;
    std::ranges::fill(longest.data, 0xFFFFFFFF);
    return {zero, order, sum(order, number("1")), longest};
}

std::string hexOf(const _KLongInteger& record) {
    char* digits = BN_bn2hex(bn(record).get());
    std::string text = digits;
    OPENSSL_free(digits);
    return text;
}

Bytes bytesOf(const _KLongInteger& record, size_t size) {
    Bytes bytes(size);
    // Big-endian with leading zeros up to size; a number that needs more bytes throws.
    check(BN_bn2binpad(bn(record).get(), bytes.data(), static_cast<int>(size)) > 0);
    return bytes;
}

Bytes digest(const EVP_MD* hash, ByteView message) {
    Bytes value(EVP_MD_size(hash));
    check(EVP_Digest(message.data(), message.size(), value.data(), nullptr, hash, nullptr));
    return value;
}

int verdictOf(AlgorithmID scheme, const void* signature, const void* pub,
              const _KOctetString* message, AlgorithmID hashId) {
    uint8_t verdict = 0;
    const ReturnCode code =
        PubVerify(&verdict, signature, pub, message, scheme | CRYPT_OP_VERIFY, hashId);
    // One int carries both results: with the verdict still 0, a code of 122 comes back as -122.
    return verdict - code;
}

RsaKey::RsaKey(int bits) : peer(RSA_new()) {
    RSA* key = peer.get();
    check(RSA_generate_key_ex(key, bits, bn(number("010001")).get(), nullptr));
    pub = {number(RSA_get0_e(key)), number(RSA_get0_n(key))};
    plain = {number(RSA_get0_p(key)), number(RSA_get0_q(key)), number(RSA_get0_d(key)), pub.n};
    crt = {plain.p,
           plain.q,
           pub.n,
           number(RSA_get0_dmp1(key)),
           number(RSA_get0_dmq1(key)),
           number(RSA_get0_iqmp(key)),
           plain.d,
           pub.e};
    // number() drops leading zero words, so a small exponent or coefficient could come out shorter
    // than its prime. All three get half the modulus length, 32 words for 2048 bits; the words
    // this adds are zeros, as number() pads the array.
    crt.dP.length = crt.dQ.length = crt.qInv.length = pub.n.length / 2;
}

EcdsaKey::EcdsaKey(const std::string& curveName)
    : peer(EC_KEY_new_by_curve_name(OBJ_sn2nid(curveName.c_str()))) {
    // An unknown curve name leaves peer null, which is caught here before the key is generated.
    check(peer && EC_KEY_generate_key(peer.get()));
    // record() and group() read peer, so it has to hold a complete key by now.
    pub = {record(EC_KEY_get0_public_key(peer.get())), record(EC_GROUP_get0_generator(group())),
           curveRecord(group())};
    prv = {number(EC_KEY_get0_private_key(peer.get())), pub.G, pub.curve};
}

_PointEC EcdsaKey::record(const EC_POINT* point) const {
    if (EC_POINT_is_at_infinity(group(), point)) {
        // Infinity has no affine coordinates for OpenSSL to return, so it becomes an empty record.
        return {};
    }
    const Bn x(BN_new());
    const Bn y(BN_new());
    check(EC_POINT_get_affine_coordinates(group(), point, x.get(), y.get(), nullptr));
    return {number(x.get()), number(y.get())};
}

std::vector<TableRow> tableRows() {
    std::vector<TableRow> rows;
    int32_t index = 0;
    for (const char* name : {"secp112r1", "secp112r2", "secp160r1", "secp160k1", "prime192v1",
                             "prime192v2", "prime192v3", "secp224r1", "secp224k1", "prime239v1",
                             "prime239v2", "prime239v3", "prime256v1", "secp384r1", "secp521r1"}) {
        rows.push_back({name, false, index++});
    }
    // Prime and binary curves are counted separately, 15 and 19 of them. The index is the place in
    // the list: prime192v1 is prime row 4 and sect163k1 binary row 2, so moving a name renumbers
    // others.
    index = 0;
    for (const char* name : {"wap-wsg-idm-ecid-wtls1", "sect113r1", "sect163k1", "sect163r1",
                             "sect163r2", "c2pnb163v1", "c2pnb163v2", "c2pnb163v3", "sect233k1",
                             "sect233r1", "c2tnb239v1", "c2tnb239v2", "c2tnb239v3", "sect283k1",
                             "sect283r1", "sect409k1", "sect409r1", "sect571k1", "sect571r1"}) {
        rows.push_back({name, true, index++});
    }
    return rows;
}

}  // namespace test
