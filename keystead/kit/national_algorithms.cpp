#include "keystead/kit/national_algorithms.h"

#include <openssl/asn1t.h>
#include <openssl/bn.h>
#include <openssl/err.h>

#include "cryptomodule/front/digest.h"
#include "cryptomodule/front/failure.h"
#include "cryptomodule/front/kcdsa.h"
#include "keystead/kit/asn1.h"
#include "keystead/kit/error.h"
#include "keystead/kit/openssl.h"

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

    template <class Step>
    auto inModule(Step step) {
    try {
        return step();
    } catch (const zevra_crypt::Failure&) {
        throw Error("unusable KCDSA key");
    }
}

AlgorithmID hashOf(Digest digest) {
    switch (digest) {
        case Digest::Has160:
            return CRYPT_HASH_HAS160;
        case Digest::Sha1:
            return CRYPT_HASH_SHA1;
        case Digest::Sha256:
            return CRYPT_HASH_SHA256;
        default:
            throw Error("unsupported digest for KCDSA");
    }
}

// Without leading zero bytes.
ByteString readNumber(ByteView encoding) {
    // Bounds the work that a hostile key can ask for.
    constexpr size_t kLongestNumber = 4096 / 8;
    const ByteString magnitude = der::readUnsignedInteger(encoding);
    require(magnitude.size() <= kLongestNumber, "a KCDSA number is too long");
    const auto first = std::ranges::find_if(magnitude, [](uint8_t byte) { return byte != 0; });
    return ByteString(magnitude.view().subspan(static_cast<size_t>(first - magnitude.begin())));
}

ByteString encodeSecretNumber(ByteView number) {
    // OpenSSL wipes its copy before it frees it.
    const Handle<ASN1_INTEGER, ASN1_STRING_clear_free> integer(
        check(ASN1_INTEGER_new(), "out of memory"));
    asn1::setBytes(integer.get(), number);
    return asn1::encode(i2d_ASN1_INTEGER, integer.get());
}

ByteString encodeSignature(ByteView r, ByteView s) {
    const auto signature = asn1::create<KcdsaSignature>(ASN1_ITEM_rptr(KcdsaSignature));
    asn1::setBits(signature->r, r);
    asn1::setUnsignedInteger(signature->s, s);
    return asn1::encode(ASN1_ITEM_rptr(KcdsaSignature), signature.get());
}

struct Domain {
    ByteString p, q, g;

    zevra_crypt::KcdsaDomain view() const { return {p.view(), q.view(), g.view()}; }
};

Domain domainOf(const Key& key) {
    const auto fields = der::readFields(key.algorithm().parameters, 3, 5);
    return {readNumber(fields[0]), readNumber(fields[1]), readNumber(fields[2])};
}

using Number = Handle<BIGNUM, BN_clear_free>;

Number numberOf(ByteView magnitude) {
    return Number(
        check(BN_bin2bn(magnitude.data(), intSize(magnitude.size()), nullptr), "out of memory"));
}

// g^(1 / x) mod p, in constant time for x. The module takes the public key with the private one
// but has no call that makes it.
ByteString publicKeyOf(const Domain& domain, ByteView x) {
    const Handle<BN_CTX, BN_CTX_free> context(check(BN_CTX_secure_new(), "out of memory"));
    const Number p = numberOf(domain.p);
    const Number q = numberOf(domain.q);
    const Number g = numberOf(domain.g);
    const Number secret = numberOf(x);
    const Number inverse(check(BN_secure_new(), "out of memory"));
    const Number y(check(BN_new(), "out of memory"));
    BN_set_flags(secret.get(), BN_FLG_CONSTTIME);
    BN_set_flags(inverse.get(), BN_FLG_CONSTTIME);
    const auto usable = [](const BIGNUM* modulus) {
        return BN_is_odd(modulus) && !BN_is_one(modulus);
    };
    if (!usable(p.get()) || !usable(q.get()) ||
        !BN_mod_inverse(inverse.get(), secret.get(), q.get(), context.get()) ||
        BN_is_zero(inverse.get()) ||
        BN_mod_exp_mont_consttime(y.get(), g.get(), inverse.get(), p.get(), context.get(),
                                  nullptr) != 1) {
        ERR_clear_error();
        throw Error("unusable KCDSA key");
    }
    ByteString bytes = ByteString::zeros(static_cast<size_t>(BN_num_bytes(y.get())));
    BN_bn2bin(y.get(), bytes.data());
    return bytes;
}

ByteString publicHalf(const PrivateKey& key) {
    return publicKeyOf(domainOf(key), readNumber(key.octets()));
}

}  // namespace

ByteString has160(ByteView data) {
    try {
        return ByteString(ByteView(zevra_crypt::digest(CRYPT_HASH_HAS160, data)));
    } catch (const zevra_crypt::Failure& failure) {
        throw Error(failure.what());
    }
}

ByteString signKcdsa(const PrivateKey& key, Digest digest, ByteView data) {
    const Domain domain = domainOf(key);
    const ByteString x = readNumber(key.octets());
    const ByteString y = publicKeyOf(domain, x);
    const auto signature =
        inModule([&] { return zevra_crypt::kcdsaSign(domain.view(), x, y, hashOf(digest), data); });
    return encodeSignature(signature.r, signature.s);
}

bool verifyKcdsa(const PublicKey& key, Digest digest, ByteView data, ByteView signature) {
    const auto fields = der::readFields(signature, 2, 2);
    const ByteString r = der::readBitString(fields[0]);
    const ByteString s = readNumber(fields[1]);
    const bool canonical = std::ranges::equal(signature, encodeSignature(r, s));
    return canonical && inModule([&] {
               const zevra_crypt::KcdsaSignature value{platform::toBytes(r.view()),
                                                       platform::toBytes(s.view())};
               return zevra_crypt::kcdsaVerify(domainOf(key).view(), readNumber(key.bits()),
                                               hashOf(digest), data, value);
           });
}

PublicKey kcdsaPublicKey(const PrivateKey& key) {
    const auto publicKey = asn1::create<asn1::PublicKeyInfo>(ASN1_ITEM_rptr(asn1::PublicKeyInfo));
    auto algorithm = asn1::algorithm(key.algorithm().oid, key.algorithm().parameters);
    X509_ALGOR_free(publicKey->algorithm);
    publicKey->algorithm = algorithm.release();
    const Handle<ASN1_INTEGER, ASN1_INTEGER_free> y(check(ASN1_INTEGER_new(), "out of memory"));
    asn1::setUnsignedInteger(y.get(), publicHalf(key));
    asn1::setBits(publicKey->key, asn1::encode(i2d_ASN1_INTEGER, y.get()));
    return PublicKey(asn1::encode(ASN1_ITEM_rptr(asn1::PublicKeyInfo), publicKey.get()));
}

PrivateKey generateKcdsaKey() {
    constexpr uint32_t kPBits = 1024;
    return inModule([&] {
        const zevra_crypt::KcdsaKeyPair pair = zevra_crypt::kcdsaGenerate(kPBits);
        const auto parameters = asn1::create<KcdsaDomain>(ASN1_ITEM_rptr(KcdsaDomain));
        asn1::setUnsignedInteger(parameters->p, pair.p);
        asn1::setUnsignedInteger(parameters->q, pair.q);
        asn1::setUnsignedInteger(parameters->g, pair.g);
        return privateKeyOf(oids::kKcdsa1,
                            asn1::encode(ASN1_ITEM_rptr(KcdsaDomain), parameters.get()),
                            encodeSecretNumber(pair.x));
    });
}

}  // namespace keystead::kit
