#include "keystead/kit/keys.h"

#include <openssl/asn1t.h>
#include <openssl/dsa.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include "keystead/kit/asn1.h"
#include "keystead/kit/national_algorithms.h"

namespace keystead::kit {
namespace {

struct RawRsaPublicKey {
    ASN1_INTEGER* modulus;
    ASN1_INTEGER* exponent;
};

// clang-format off
ASN1_SEQUENCE(RawRsaPublicKey) = {
    ASN1_SIMPLE(RawRsaPublicKey, modulus, ASN1_INTEGER),
    ASN1_SIMPLE(RawRsaPublicKey, exponent, ASN1_INTEGER),
} ASN1_SEQUENCE_END(RawRsaPublicKey)
    // clang-format on

    using EvpKey = Handle<EVP_PKEY, EVP_PKEY_free>;
using EvpOperation = Handle<EVP_PKEY_CTX, EVP_PKEY_CTX_free>;

struct SignatureRow {
    Oid oid;
    Oid keyAlgorithm;
    Digest digest;
};

constexpr SignatureRow kSignatures[] = {
    {oids::kRsaWithMd5, oids::kRsa, Digest::Md5},
    {oids::kRsaWithSha1, oids::kRsa, Digest::Sha1},
    {oids::kRsaWithSha224, oids::kRsa, Digest::Sha224},
    {oids::kRsaWithSha256, oids::kRsa, Digest::Sha256},
    {oids::kRsaWithSha384, oids::kRsa, Digest::Sha384},
    {oids::kRsaWithSha512, oids::kRsa, Digest::Sha512},
    {oids::kRsaWithHas160, oids::kRsa, Digest::Has160},
    {oids::kDsaWithSha1, oids::kDsa, Digest::Sha1},
    {oids::kDsaWithSha256, oids::kDsa, Digest::Sha256},
    {oids::kEcdsaWithSha1, oids::kEc, Digest::Sha1},
    {oids::kEcdsaWithSha256, oids::kEc, Digest::Sha256},
    {oids::kEcdsaWithSha384, oids::kEc, Digest::Sha384},
    {oids::kEcdsaWithSha512, oids::kEc, Digest::Sha512},
    {oids::kKcdsaWithHas160, oids::kKcdsa, Digest::Has160},
    {oids::kKcdsaWithSha1, oids::kKcdsa, Digest::Sha1},
    {oids::kKcdsa1WithHas160, oids::kKcdsa1, Digest::Has160},
    {oids::kKcdsa1WithSha1, oids::kKcdsa1, Digest::Sha1},
    {oids::kKcdsa1WithSha256, oids::kKcdsa1, Digest::Sha256},
};

KeyKind kindOf(Oid oid) {
    constexpr std::pair<Oid, KeyKind> kKinds[] = {
        {oids::kRsa, KeyKind::Rsa},     {oids::kDsa, KeyKind::Dsa},
        {oids::kEc, KeyKind::Ec},       {oids::kKisaEc, KeyKind::Ec},
        {oids::kKcdsa, KeyKind::Kcdsa}, {oids::kKcdsa1, KeyKind::Kcdsa},
    };
    for (const auto& [known, kind] : kKinds) {
        if (oid == known) {
            return kind;
        }
    }
    return KeyKind::Other;
}

der::Algorithm algorithmOf(const X509_ALGOR* algorithm) {
    return der::readAlgorithm(asn1::encode(ASN1_ITEM_rptr(X509_ALGOR), algorithm));
}

EvpKey toEvp(const PublicKey& key) {
    const uint8_t* next = key.encoding().data();
    return EvpKey(check(
        d2i_PUBKEY_ex(nullptr, &next, intSize(key.encoding().size()), libraryContext(), nullptr),
        "cannot read the public key"));
}

asn1::Value<PKCS8_PRIV_KEY_INFO> decodePrivateKeyInfo(ByteView encoding) {
    return asn1::decode<PKCS8_PRIV_KEY_INFO>(ASN1_ITEM_rptr(PKCS8_PRIV_KEY_INFO), encoding);
}

EvpKey toEvp(const PrivateKey& key) {
    return failingAs(Reason::BadPrivateKey, [&] {
        const auto info = decodePrivateKeyInfo(key.encoding());
        return EvpKey(check(EVP_PKCS82PKEY_ex(info.get(), libraryContext(), nullptr),
                            "cannot read the private key"));
    });
}

EvpOperation begin(const EvpKey& key, int (*initialise)(EVP_PKEY_CTX*)) {
    EvpOperation operation(
        check(EVP_PKEY_CTX_new_from_pkey(libraryContext(), key.get(), nullptr), "out of memory"));
    check(initialise(operation.get()), "the key does not serve this operation");
    return operation;
}

// OpenSSL 3.2 and later answer a badly padded PKCS #1 v1.5 block with random bytes unless told
// otherwise; our callers report a wrong key or a damaged block instead, as OpenSSL 3.0 does. The
// parameter is unknown to OpenSSL 3.0, which ignores it.
int beginExplicitDecryption(EVP_PKEY_CTX* context) {
    unsigned int implicitRejection = 0;
    const OSSL_PARAM parameters[] = {
        OSSL_PARAM_construct_uint("implicit-rejection", &implicitRejection), OSSL_PARAM_END};
    return EVP_PKEY_decrypt_init(context) == 1 && EVP_PKEY_CTX_set_params(context, parameters) == 1
               ? 1
               : 0;
}

using EvpStep = int (*)(EVP_PKEY_CTX*, unsigned char*, size_t*, const unsigned char*, size_t);

// For RSA keys OpenSSL pads as PKCS #1 v1.5 unless told otherwise.
ByteString run(const EvpKey& key, int (*initialise)(EVP_PKEY_CTX*), EvpStep step, ByteView input) {
    const EvpOperation operation = begin(key, initialise);
    size_t size = 0;
    check(step(operation.get(), nullptr, &size, input.data(), input.size()),
          "the key operation failed");
    auto output = ByteString::zeros(size);
    check(step(operation.get(), output.data(), &size, input.data(), input.size()),
          "the key operation failed");
    output.resize(size);
    return output;
}

// The digest is made here rather than in OpenSSL, which lacks HAS-160.
ByteString signatureInput(const Key& key, Digest kind, ByteView data) {
    require(key.kind() != KeyKind::Other, "unsupported key algorithm");
    return key.kind() == KeyKind::Rsa ? digestInfo(kind, data) : digest(kind, data);
}

void requireRsa(const Key& key) {
    require(key.kind() == KeyKind::Rsa, "not an RSA key");
}

PrivateKey privateKeyOf(const EvpKey& key) {
    const Handle<PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free> info(
        check(EVP_PKEY2PKCS8(key.get()), "cannot encode the private key"));
    return PrivateKey(asn1::encode(ASN1_ITEM_rptr(PKCS8_PRIV_KEY_INFO), info.get()));
}

}  // namespace

Key::~Key() = default;

KeyKind Key::kind() const {
    return kindOf(algorithm_.oid);
}

size_t Key::primeBytes() const {
    return der::readUnsignedInteger(der::readFields(algorithm_.parameters, 3, 5)[0]).size();
}

PublicKey::~PublicKey() = default;

PublicKey::PublicKey(ByteView encoding) : Key(encoding) {
    const auto fields = der::readFields(encoding, 2, 2);
    algorithm_ = der::readAlgorithm(fields[0]);
    bits_ = der::readBitString(fields[1]);
}

size_t PublicKey::rsaModulusBytes() const {
    const auto fields = der::readFields(bits_, 2, 2);
    require(der::hasTag(fields[1], der::kInteger), "cannot read the public exponent");
    // Some old certificates lack the sign byte, so the modulus is not read as a signed number.
    require(der::hasTag(fields[0], der::kInteger), "cannot read the modulus");
    const ByteView modulus = der::contents(fields[0]);
    return modulus.size() - (!modulus.empty() && modulus.front() == 0 ? 1 : 0);
}

void PublicKey::verify(Digest digest, ByteView data, ByteView signature) const {
    if (kind() == KeyKind::Kcdsa) {
        require(verifyKcdsa(*this, digest, data, signature), "wrong signature");
        return;
    }
    require(!signature.empty(), "wrong signature");
    // RFC 8017, 8.2.2: OpenSSL would also take a signature without its leading zeros.
    require(kind() != KeyKind::Rsa || signature.size() == modulusBytes(), "wrong signature");
    const ByteString input = signatureInput(*this, digest, data);
    const EvpOperation operation = begin(toEvp(*this), EVP_PKEY_verify_init);
    check(EVP_PKEY_verify(operation.get(), signature.data(), signature.size(), input.data(),
                          input.size()),
          "wrong signature");
}

void PublicKey::verify(Oid signatureAlgorithm, ByteView data, ByteView signature) const {
    const auto* row = std::ranges::find(kSignatures, signatureAlgorithm, &SignatureRow::oid);
    require(row != std::end(kSignatures), "unsupported signature algorithm");
    require(kindOf(row->keyAlgorithm) == kind(), "the signature algorithm does not fit the key");
    verify(row->digest, data, signature);
}

ByteString PublicKey::encrypt(ByteView data) const {
    requireRsa(*this);
    return run(toEvp(*this), EVP_PKEY_encrypt_init, EVP_PKEY_encrypt, data);
}

ByteString PublicKey::decrypt(ByteView data) const {
    requireRsa(*this);
    return run(toEvp(*this), EVP_PKEY_verify_recover_init, EVP_PKEY_verify_recover, data);
}

PrivateKey::~PrivateKey() = default;

PrivateKey::PrivateKey(ByteView encoding) : Key(encoding) {
    failingAs(Reason::BadPrivateKey, [&] {
        const auto info = decodePrivateKeyInfo(encoding);
        const uint8_t* octets = nullptr;
        int size = 0;
        const X509_ALGOR* algorithm = nullptr;
        PKCS8_pkey_get0(nullptr, &octets, &size, &algorithm, info.get());
        algorithm_ = algorithmOf(algorithm);
        octets_ = ByteString(ByteView(octets, static_cast<size_t>(size)));
        for (auto* attribute : asn1::elements<X509_ATTRIBUTE>(PKCS8_pkey_get0_attrs(info.get()))) {
            attributes_.push_back(
                der::readAttribute(asn1::encode(ASN1_ITEM_rptr(X509_ATTRIBUTE), attribute)));
        }
    });
}

PrivateKey PrivateKey::withAttribute(Oid type, ByteView encodedValue) const {
    auto attributes = withoutAttribute(type).attributes_;
    attributes.push_back({std::string(type), {ByteString(encodedValue)}});
    return withAttributes(attributes);
}

namespace {

ByteString privateKeyInfo(const der::Algorithm& algorithm, ByteView octets,
                          std::span<const der::Attribute> attributes) {
    const auto info = asn1::create<PKCS8_PRIV_KEY_INFO>(ASN1_ITEM_rptr(PKCS8_PRIV_KEY_INFO));
    // The attributes carry the identity random: their copies are wiped before OpenSSL frees them,
    // as OpenSSL wipes the key's octets itself.
    const struct Wiped {
        PKCS8_PRIV_KEY_INFO* info;
        ~Wiped() { asn1::wipeValues(PKCS8_pkey_get0_attrs(info)); }
    } wiped{info.get()};
    auto identifier = asn1::object(algorithm.oid);
    auto parameters = algorithm.parameters.empty() ? Handle<ASN1_STRING, ASN1_STRING_free>()
                                                   : asn1::encoded(algorithm.parameters);
    // OpenSSL takes the octets over, and wipes them when it frees the key.
    auto* copy = static_cast<uint8_t*>(check(OPENSSL_malloc(octets.size() + 1), "out of memory"));
    std::ranges::copy(octets, copy);
    if (PKCS8_pkey_set0(info.get(), identifier.get(), 0, parameters ? V_ASN1_OTHER : V_ASN1_UNDEF,
                        parameters.get(), copy, intSize(octets.size())) != 1) {
        OPENSSL_clear_free(copy, octets.size());
        throwOpenSslError("cannot encode the private key");
    }
    static_cast<void>(identifier.release());
    static_cast<void>(parameters.release());
    for (const der::Attribute& attribute : attributes) {
        const Handle<X509_ATTRIBUTE, X509_ATTRIBUTE_free> encoded(
            check(X509_ATTRIBUTE_new(), "out of memory"));
        const struct WipedAttribute {
            X509_ATTRIBUTE* attribute;
            ~WipedAttribute() { asn1::wipeValues(attribute); }
        } wipedAttribute{encoded.get()};
        check(X509_ATTRIBUTE_set1_object(encoded.get(), asn1::object(attribute.oid).get()),
              "cannot encode an attribute");
        for (const ByteString& value : attribute.values) {
            // OpenSSL writes a value of this type as the encoding it holds, as for V_ASN1_OTHER,
            // which this setter does not take.
            check(X509_ATTRIBUTE_set1_data(encoded.get(), V_ASN1_SEQUENCE, value.data(),
                                           intSize(value.size())),
                  "cannot encode an attribute");
        }
        check(PKCS8_pkey_add1_attr(info.get(), encoded.get()), "cannot encode an attribute");
    }
    return asn1::encode(ASN1_ITEM_rptr(PKCS8_PRIV_KEY_INFO), info.get());
}

}  // namespace

PrivateKey PrivateKey::withAttributes(std::span<const der::Attribute> attributes) const {
    return PrivateKey(privateKeyInfo(algorithm_, octets_, attributes));
}

PrivateKey privateKeyOf(Oid algorithm, ByteView parameters, ByteView octets) {
    return PrivateKey(privateKeyInfo({std::string(algorithm), ByteString(parameters)}, octets, {}));
}

PrivateKey PrivateKey::withoutAttribute(Oid type) const {
    auto attributes = attributes_;
    std::erase_if(attributes, [&](const der::Attribute& each) { return each.oid == type; });
    return withAttributes(attributes);
}

size_t PrivateKey::rsaModulusBytes() const {
    return static_cast<size_t>(EVP_PKEY_get_size(toEvp(*this).get()));
}

PublicKey PrivateKey::publicKey() const {
    if (kind() == KeyKind::Kcdsa) {
        return kcdsaPublicKey(*this);
    }
    const EvpKey key = toEvp(*this);
    const int size = i2d_PUBKEY(key.get(), nullptr);
    check(size, "cannot encode the public key");
    auto encoding = ByteString::zeros(static_cast<size_t>(size));
    uint8_t* next = encoding.data();
    check(i2d_PUBKEY(key.get(), &next), "cannot encode the public key");
    return PublicKey(encoding);
}

ByteString PrivateKey::sign(Digest digest, ByteView data) const {
    if (kind() == KeyKind::Kcdsa) {
        return signKcdsa(*this, digest, data);
    }
    return run(toEvp(*this), EVP_PKEY_sign_init, EVP_PKEY_sign,
               signatureInput(*this, digest, data));
}

void PrivateKey::checkPair(const PublicKey& publicKey) const {
    const ByteString sample = "key pair check";
    publicKey.verify(Digest::Sha1, sample, sign(Digest::Sha1, sample));
}

ByteString PrivateKey::decrypt(ByteView data) const {
    requireRsa(*this);
    return run(toEvp(*this), beginExplicitDecryption, EVP_PKEY_decrypt, data);
}

ByteString PrivateKey::encrypt(ByteView data) const {
    requireRsa(*this);
    return run(toEvp(*this), EVP_PKEY_sign_init, EVP_PKEY_sign, data);
}

PrivateKey generateRsaKey(size_t bits) {
    return privateKeyOf(EvpKey(
        check(EVP_PKEY_Q_keygen(libraryContext(), nullptr, "RSA", bits), "cannot generate a key")));
}

PrivateKey generateDsaKey(size_t bits) {
    const EvpOperation search(
        check(EVP_PKEY_CTX_new_from_name(libraryContext(), "DSA", nullptr), "out of memory"));
    check(EVP_PKEY_paramgen_init(search.get()), "cannot generate parameters");
    check(EVP_PKEY_CTX_set_dsa_paramgen_bits(search.get(), intSize(bits)), "unsupported key size");
    const auto generate = [](const EvpOperation& operation) {
        EVP_PKEY* made = nullptr;
        check(EVP_PKEY_generate(operation.get(), &made), "cannot generate a key");
        return EvpKey(made);
    };
    return privateKeyOf(generate(begin(generate(search), EVP_PKEY_keygen_init)));
}

PrivateKey generateEcKey() {
    return privateKeyOf(EvpKey(check(EVP_PKEY_Q_keygen(libraryContext(), nullptr, "EC", "P-256"),
                                     "cannot generate a key")));
}

ByteString rsaPublicKey(ByteView modulus, ByteView exponent) {
    const auto key = asn1::create<RawRsaPublicKey>(ASN1_ITEM_rptr(RawRsaPublicKey));
    asn1::setUnsignedInteger(key->modulus, modulus);
    asn1::setUnsignedInteger(key->exponent, exponent);
    return asn1::encode(ASN1_ITEM_rptr(RawRsaPublicKey), key.get());
}

ByteString rsaPublicKeyInfo(ByteView modulus, ByteView exponent) {
    const auto info = asn1::create<asn1::PublicKeyInfo>(ASN1_ITEM_rptr(asn1::PublicKeyInfo));
    asn1::setAlgorithmWithNull(info->algorithm, oids::kRsa);
    asn1::setBits(info->key, rsaPublicKey(modulus, exponent));
    return asn1::encode(ASN1_ITEM_rptr(asn1::PublicKeyInfo), info.get());
}

ByteString signatureAlgorithm(const Key& key, Digest digest) {
    for (const SignatureRow& row : kSignatures) {
        if (row.keyAlgorithm == key.algorithm().oid && row.digest == digest) {
            const auto algorithm = key.kind() == KeyKind::Rsa ? asn1::algorithmWithNull(row.oid)
                                                              : asn1::algorithm(row.oid);
            return asn1::encode(ASN1_ITEM_rptr(X509_ALGOR), algorithm.get());
        }
    }
    throw Error("no signature algorithm for this key and digest");
}

std::optional<Digest> digestOfSignature(Oid signatureAlgorithm) {
    const auto* row = std::ranges::find(kSignatures, signatureAlgorithm, &SignatureRow::oid);
    return row == std::end(kSignatures) ? std::nullopt : std::optional(row->digest);
}

}  // namespace keystead::kit
