#include "keystead/kit/national_algorithms.h"

#include <openssl/asn1t.h>

#include "cryptomodule/core/error.h"
#include "cryptomodule/digest/digest.h"
#include "cryptomodule/kcdsa/generation.h"
#include "cryptomodule/kcdsa/kcdsa.h"
#include "keystead/kit/asn1.h"
#include "keystead/kit/error.h"

namespace keystead::kit {
namespace {

struct KcdsaDomain {
    ASN1_INTEGER* p;
    ASN1_INTEGER* q;
    ASN1_INTEGER* g;
};

struct KcdsaSignature {
    ASN1_BIT_STRING* r;
    ASN1_INTEGER* s;
};

// clang-format off
ASN1_SEQUENCE(KcdsaDomain) = {
    ASN1_SIMPLE(KcdsaDomain, p, ASN1_INTEGER),
    ASN1_SIMPLE(KcdsaDomain, q, ASN1_INTEGER),
    ASN1_SIMPLE(KcdsaDomain, g, ASN1_INTEGER),
} ASN1_SEQUENCE_END(KcdsaDomain)

ASN1_SEQUENCE(KcdsaSignature) = {
    ASN1_SIMPLE(KcdsaSignature, r, ASN1_BIT_STRING),
    ASN1_SIMPLE(KcdsaSignature, s, ASN1_INTEGER),
} ASN1_SEQUENCE_END(KcdsaSignature)
    // clang-format on

    namespace kcdsa = cryptomodule::kcdsa;
using cryptomodule::DsaDomain;
using cryptomodule::Natural;

template <class Step>
auto inModule(Step step) {
    try {
        return step();
    } catch (const cryptomodule::Error&) {
        throw Error("unusable KCDSA key");
    }
}

const cryptomodule::DigestAlgorithm& hashOf(Digest digest) {
    switch (digest) {
        case Digest::Has160:
            return cryptomodule::kHas160;
        case Digest::Sha1:
            return cryptomodule::kSha1;
        case Digest::Sha256:
            return cryptomodule::kSha256;
        default:
            throw Error("unsupported digest for KCDSA");
    }
}

Natural readNumber(ByteView encoding) {
    // Bounds the work that a hostile key can ask for.
    constexpr size_t kLongestNumber = 4096 / 8;
    const ByteString magnitude = der::readUnsignedInteger(encoding);
    require(magnitude.size() <= kLongestNumber, "a KCDSA number is too long");
    return Natural::fromBytes(magnitude);
}

void setNumber(ASN1_INTEGER* integer, const Natural& number) {
    asn1::setUnsignedInteger(integer, number.toBytes(number.byteLength()));
}

// The INTEGER of a secret number, whose copy OpenSSL wipes before it frees it.
ByteString encodeSecretNumber(const Natural& number) {
    const Handle<ASN1_INTEGER, ASN1_STRING_clear_free> integer(
        check(ASN1_INTEGER_new(), "out of memory"));
    asn1::setBytes(integer.get(), number.toBytes(number.byteLength()));
    return asn1::encode(i2d_ASN1_INTEGER, integer.get());
}

ByteString encodeSignature(ByteView r, const Natural& s) {
    const auto signature = asn1::create<KcdsaSignature>(ASN1_ITEM_rptr(KcdsaSignature));
    asn1::setBits(signature->r, r);
    setNumber(signature->s, s);
    return asn1::encode(ASN1_ITEM_rptr(KcdsaSignature), signature.get());
}

DsaDomain domainOf(const Key& key) {
    const auto fields = der::readFields(key.algorithm().parameters, 3, 5);
    return {readNumber(fields[0]), readNumber(fields[1]), readNumber(fields[2])};
}

kcdsa::PublicKey publicHalf(const PrivateKey& key) {
    const DsaDomain domain = domainOf(key);
    return {domain, inModule([&] { return kcdsa::publicKeyOf(domain, readNumber(key.octets())); })};
}

}  // namespace

ByteString has160(ByteView data) {
    return ByteString(ByteView(cryptomodule::digestOf(cryptomodule::kHas160, data)));
}

ByteString signKcdsa(const PrivateKey& key, Digest digest, ByteView data) {
    const auto signature = inModule([&] {
        return kcdsa::sign(publicHalf(key), readNumber(key.octets()), hashOf(digest), data);
    });
    return encodeSignature(signature.r, signature.s);
}

bool verifyKcdsa(const PublicKey& key, Digest digest, ByteView data, ByteView signature) {
    const auto fields = der::readFields(signature, 2, 2);
    const ByteString r = der::readBitString(fields[0]);
    const kcdsa::Signature value{{r.begin(), r.end()}, readNumber(fields[1])};
    const bool canonical = std::ranges::equal(signature, encodeSignature(r, value.s));
    return canonical && inModule([&] {
               return kcdsa::verify({domainOf(key), readNumber(key.bits())}, hashOf(digest), data,
                                    value);
           });
}

PublicKey kcdsaPublicKey(const PrivateKey& key) {
    const auto publicKey = asn1::create<asn1::PublicKeyInfo>(ASN1_ITEM_rptr(asn1::PublicKeyInfo));
    auto algorithm = asn1::algorithm(key.algorithm().oid, key.algorithm().parameters);
    X509_ALGOR_free(publicKey->algorithm);
    publicKey->algorithm = algorithm.release();
    const Handle<ASN1_INTEGER, ASN1_INTEGER_free> y(check(ASN1_INTEGER_new(), "out of memory"));
    setNumber(y.get(), publicHalf(key).y);
    asn1::setBits(publicKey->key, asn1::encode(i2d_ASN1_INTEGER, y.get()));
    return PublicKey(asn1::encode(ASN1_ITEM_rptr(asn1::PublicKeyInfo), publicKey.get()));
}

PrivateKey generateKcdsaKey() {
    constexpr size_t kPBits = 1024;
    constexpr size_t kQBits = 160;
    const auto seed = [] { return randomBytes(kQBits / 8); };
    return inModule([&] {
        const DsaDomain domain = kcdsa::generateDomain(seed(), kPBits, kQBits).domain;
        const Natural x = kcdsa::derivePrivateKeys(domain.q, seed(), seed(), kQBits, 1).front();
        const auto parameters = asn1::create<KcdsaDomain>(ASN1_ITEM_rptr(KcdsaDomain));
        setNumber(parameters->p, domain.p);
        setNumber(parameters->q, domain.q);
        setNumber(parameters->g, domain.g);
        return privateKeyOf(oids::kKcdsa1,
                            asn1::encode(ASN1_ITEM_rptr(KcdsaDomain), parameters.get()),
                            encodeSecretNumber(x));
    });
}

}  // namespace keystead::kit
