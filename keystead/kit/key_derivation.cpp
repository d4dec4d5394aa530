#include "keystead/kit/key_derivation.h"

#include <openssl/core_names.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/x509.h>

#include "keystead/kit/asn1.h"
#include "keystead/kit/openssl.h"

namespace keystead::kit {
namespace {

OSSL_PARAM bytesParameter(const char* name, ByteView bytes) {
    // OpenSSL only reads the bytes, and takes a null pointer for a missing parameter.
    static uint8_t nothing = 0;
    return OSSL_PARAM_construct_octet_string(
        name, bytes.empty() ? &nothing : const_cast<uint8_t*>(bytes.data()), bytes.size());
}

ByteString derive(const char* function, Digest kind, OSSL_PARAM variant, ByteView password,
                  const Stretching& stretching, size_t size) {
    const Handle<EVP_KDF, EVP_KDF_free> kdf(
        check(EVP_KDF_fetch(libraryContext(), function, nullptr), "unsupported key derivation"));
    const Handle<EVP_KDF_CTX, EVP_KDF_CTX_free> context(
        check(EVP_KDF_CTX_new(kdf.get()), "out of memory"));
    std::string digestName(digestOid(kind));
    auto iterations = static_cast<uint64_t>(stretching.iterations);
    const OSSL_PARAM parameters[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digestName.data(), 0),
        bytesParameter(OSSL_KDF_PARAM_PASSWORD, password),
        bytesParameter(OSSL_KDF_PARAM_SALT, stretching.salt),
        OSSL_PARAM_construct_uint64(OSSL_KDF_PARAM_ITER, &iterations),
        variant,
        OSSL_PARAM_END};
    auto key = ByteString::zeros(size);
    check(EVP_KDF_derive(context.get(), key.data(), size, parameters), "cannot derive a key");
    return key;
}

Stretching checked(const ASN1_OCTET_STRING* salt, const ASN1_INTEGER* count) {
    Stretching result{ByteString(asn1::view(salt)), asn1::numberOf(count)};
    require(result.iterations >= 1 && result.iterations <= kMostIterations,
            "unreasonable iteration count");
    return result;
}

}  // namespace

Stretching Stretching::read(ByteView encodedSalt, ByteView encodedCount) {
    const auto salt =
        asn1::decode<ASN1_OCTET_STRING>(ASN1_ITEM_rptr(ASN1_OCTET_STRING), encodedSalt);
    const auto count = asn1::decode<ASN1_INTEGER>(ASN1_ITEM_rptr(ASN1_INTEGER), encodedCount);
    return checked(salt.get(), count.get());
}

Stretching Stretching::read(ByteView encoding) {
    const auto decoded = asn1::decode<PBEPARAM>(ASN1_ITEM_rptr(PBEPARAM), encoding);
    return checked(decoded->salt, decoded->iter);
}

ByteString Stretching::encoding() const {
    const auto encoded = asn1::create<PBEPARAM>(ASN1_ITEM_rptr(PBEPARAM));
    asn1::setBytes(encoded->salt, salt);
    check(ASN1_INTEGER_set_int64(encoded->iter, iterations), "cannot encode an integer");
    return asn1::encode(ASN1_ITEM_rptr(PBEPARAM), encoded.get());
}

ByteString pbkdf1(Digest kind, ByteView password, const Stretching& stretching) {
    ByteString key = ByteString(password) + stretching.salt;
    for (int64_t i = 0; i < stretching.iterations; ++i) {
        key = digest(kind, key);
    }
    return key;
}

ByteString pbkdf2(ByteView password, const Stretching& stretching, size_t size) {
    int withoutLowerBounds = 1;
    return derive(OSSL_KDF_NAME_PBKDF2, Digest::Sha1,
                  OSSL_PARAM_construct_int(OSSL_KDF_PARAM_PKCS5, &withoutLowerBounds), password,
                  stretching, size);
}

ByteString pkcs12Key(Digest kind, Pkcs12Purpose purpose, ByteView password,
                     const Stretching& stretching, size_t size) {
    int id = static_cast<int>(purpose);
    return derive("PKCS12KDF", kind, OSSL_PARAM_construct_int(OSSL_KDF_PARAM_PKCS12_ID, &id),
                  password, stretching, size);
}

}  // namespace keystead::kit
