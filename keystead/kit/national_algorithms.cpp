#include "keystead/kit/national_algorithms.h"

#include "cryptomodule/core/error.h"
#include "cryptomodule/digest/digest.h"
#include "cryptomodule/kcdsa/generation.h"
#include "cryptomodule/kcdsa/kcdsa.h"
#include "keystead/kit/error.h"

namespace keystead::kit {
namespace {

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

ByteString encodeNumber(const Natural& number) {
    return der::unsignedInteger(number.toBytes(number.byteLength()));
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
    return der::sequence({der::bitString(signature.r), encodeNumber(signature.s)});
}

bool verifyKcdsa(const PublicKey& key, Digest digest, ByteView data, ByteView signature) {
    const auto fields = der::readFields(signature, 2, 2);
    const ByteString r = der::readBitString(fields[0]);
    const kcdsa::Signature value{{r.begin(), r.end()}, readNumber(fields[1])};
    const bool canonical =
        std::ranges::equal(signature, der::sequence({der::bitString(r), encodeNumber(value.s)}));
    return canonical && inModule([&] {
               return kcdsa::verify({domainOf(key), readNumber(key.bits())}, hashOf(digest), data,
                                    value);
           });
}

PublicKey kcdsaPublicKey(const PrivateKey& key) {
    return PublicKey(der::sequence({der::algorithm(key.algorithm().oid, key.algorithm().parameters),
                                    der::bitString(encodeNumber(publicHalf(key).y))}));
}

PrivateKey generateKcdsaKey() {
    constexpr size_t kPBits = 1024;
    constexpr size_t kQBits = 160;
    const auto seed = [] { return randomBytes(kQBits / 8); };
    return inModule([&] {
        const DsaDomain domain = kcdsa::generateDomain(seed(), kPBits, kQBits).domain;
        const Natural x = kcdsa::derivePrivateKeys(domain.q, seed(), seed(), kQBits, 1).front();
        const ByteString parameters =
            der::sequence({encodeNumber(domain.p), encodeNumber(domain.q), encodeNumber(domain.g)});
        return PrivateKey(der::sequence({der::integer(0), der::algorithm(oids::kKcdsa1, parameters),
                                         der::octetString(encodeNumber(x))}));
    });
}

}  // namespace keystead::kit
