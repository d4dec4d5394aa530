#include "keystead/kit/key_file.h"

#include <openssl/x509.h>

#include "keystead/kit/asn1.h"
#include "keystead/kit/der.h"
#include "keystead/kit/error.h"
#include "keystead/kit/key_derivation.h"

namespace keystead::kit {
namespace {

constexpr size_t kSaltSize = 8;
constexpr int64_t kIterations = 1024;

// The scheme that is named by the SEED-CBC identifier has a fixed IV, but programs differ on it.
constexpr std::string_view kFixedIv = "5820139476128053";
constexpr std::string_view kForeignIv = "0123456789012345";

struct Pbes1Scheme {
    Oid oid;
    Digest digest;
    Cipher cipher;
    size_t keySize;
};

constexpr Pbes1Scheme kPbes1Schemes[] = {
    {oids::kSeedCbcWithSha1, Digest::Sha1, Cipher::Seed, 16},
    {oids::kSeedCbc, Digest::Sha1, Cipher::Seed, 16},
    {"1.2.840.113549.1.5.3", Digest::Md5, Cipher::Des, 8},
    {"1.2.840.113549.1.5.6", Digest::Md5, Cipher::Rc2, 8},
    {"1.2.840.113549.1.5.10", Digest::Sha1, Cipher::Des, 8},
    {"1.2.840.113549.1.5.11", Digest::Sha1, Cipher::Rc2, 8},
};

ByteString slice(const ByteString& bytes, size_t start, size_t size) {
    return ByteString(bytes.view().subspan(start, size));
}

CipherKey pbes1Key(const KeyProtection& protection, ByteView password,
                   const Stretching& stretching) {
    const Oid oid = protection.scheme;
    const auto* scheme = std::ranges::find(kPbes1Schemes, oid, &Pbes1Scheme::oid);
    require(scheme != std::end(kPbes1Schemes), "unsupported key encryption scheme");
    const ByteString derived = pbkdf1(scheme->digest, password, stretching);
    const ByteView rest = derived.view().subspan(scheme->keySize);
    CipherKey key{scheme->cipher, slice(derived, 0, scheme->keySize),
                  protection.foreignIv ? kForeignIv : kFixedIv};
    if (oid == oids::kSeedCbcWithSha1) {
        key.iv = slice(digest(Digest::Sha1, rest), 0, ivSize(key.cipher));
    } else if (oid != oids::kSeedCbc) {
        key.iv = ByteString(rest.first(ivSize(key.cipher)));
    }
    return key;
}

// The optional keyLength and prf of PBKDF2-params; returns the key length, 0 when none is named.
size_t readDerivationOptions(std::span<const ByteString> options) {
    constexpr int64_t kLongestKey = 32;
    int64_t keyLength = 0;
    if (!options.empty() && der::hasTag(options.front(), der::kInteger)) {
        keyLength = der::readInteger(options.front());
        require(keyLength > 0 && keyLength <= kLongestKey, "wrong key length");
        options = options.subspan(1);
    }
    require(options.empty() ||
                (options.size() == 1 && der::readAlgorithm(options.front()).oid == oids::kHmacSha1),
            "unsupported pseudo-random function");
    return static_cast<size_t>(keyLength);
}

CipherKey pbes2Key(const KeyProtection& protection, ByteView password,
                   const Stretching& stretching) {
    const size_t namedSize = readDerivationOptions(protection.derivationOptions);
    const auto cipher = readCipherAlgorithm(der::readAlgorithm(protection.cipherAlgorithm));
    const size_t size = cipher.keySize != 0 ? cipher.keySize : namedSize;
    require(size != 0, "the key length is not given");
    return {cipher.cipher, pbkdf2(password, stretching, size), cipher.iv};
}

CipherKey deriveKey(const KeyProtection& protection, ByteView password, const ByteString& salt) {
    const Stretching stretching{salt, protection.iterations};
    return protection.scheme == oids::kPbes2 ? pbes2Key(protection, password, stretching)
                                             : pbes1Key(protection, password, stretching);
}

struct Header {
    KeyProtection protection;
    ByteString salt;
};

Header readHeader(const der::Algorithm& algorithm) {
    if (algorithm.oid != oids::kPbes2) {
        const auto stretching = Stretching::read(algorithm.parameters);
        return {{algorithm.oid, stretching.iterations, {}, {}}, stretching.salt};
    }
    const auto parts = der::readFields(algorithm.parameters, 2, 2);
    const auto derivation = der::readAlgorithm(parts[0]);
    require(derivation.oid == oids::kPbkdf2, "unsupported key derivation");
    const auto fields = der::readFields(derivation.parameters, 2, 4);
    const auto stretching = Stretching::read(fields[0], fields[1]);
    return {{algorithm.oid, stretching.iterations, {fields.begin() + 2, fields.end()}, parts[1]},
            stretching.salt};
}

ByteString pbkdf2Parameters(const KeyProtection& protection, const ByteString& salt) {
    const auto parameters = asn1::create<PBKDF2PARAM>(ASN1_ITEM_rptr(PBKDF2PARAM));
    check(ASN1_TYPE_set_octetstring(parameters->salt, const_cast<uint8_t*>(salt.data()),
                                    intSize(salt.size())) &&
              ASN1_INTEGER_set_int64(parameters->iter, protection.iterations),
          "cannot encode the key derivation");
    for (const ByteString& option : protection.derivationOptions) {
        if (der::hasTag(option, der::kInteger)) {
            parameters->keylength =
                asn1::decode<ASN1_INTEGER>(ASN1_ITEM_rptr(ASN1_INTEGER), option).release();
        } else {
            parameters->prf =
                asn1::decode<X509_ALGOR>(ASN1_ITEM_rptr(X509_ALGOR), option).release();
        }
    }
    return asn1::encode(ASN1_ITEM_rptr(PBKDF2PARAM), parameters.get());
}

asn1::Value<X509_ALGOR> encodeHeader(const KeyProtection& protection, const ByteString& salt) {
    if (protection.scheme != oids::kPbes2) {
        return asn1::algorithm(protection.scheme,
                               Stretching{salt, protection.iterations}.encoding());
    }
    const auto parameters = asn1::create<PBE2PARAM>(ASN1_ITEM_rptr(PBE2PARAM));
    check(
        X509_ALGOR_copy(parameters->keyfunc,
                        asn1::algorithm(oids::kPbkdf2, pbkdf2Parameters(protection, salt)).get()) &&
            X509_ALGOR_copy(
                parameters->encryption,
                asn1::decode<X509_ALGOR>(ASN1_ITEM_rptr(X509_ALGOR), protection.cipherAlgorithm)
                    .get()),
        "cannot encode the key encryption scheme");
    return asn1::algorithm(oids::kPbes2, asn1::encode(ASN1_ITEM_rptr(PBE2PARAM), parameters.get()));
}

ByteString saltFor(const PrivateKey& key, ByteView password) {
    return slice(digest(Digest::Sha1, ByteString(password) + key.encoding()), 0, kSaltSize);
}

std::optional<PrivateKey> tryDecrypt(const CipherKey& key, ByteView cipherText) {
    std::optional<PrivateKey> result;
    succeeds([&] { result.emplace(decrypt(key, cipherText)); });
    return result;
}

}  // namespace

ByteString makeKeyFile(const PrivateKey& key, ByteView password, Cipher cipher) {
    const ByteString keyAndIv =
        pbkdf2(password, {saltFor(key, password), kIterations}, keySize(cipher) + ivSize(cipher));
    const ByteString algorithm = cipherAlgorithm(cipher, keyAndIv.view().last(ivSize(cipher)));
    return makeKeyFile(key, password, {std::string(oids::kPbes2), kIterations, {}, algorithm});
}

ByteString makeKeyFile(const PrivateKey& key, ByteView password, const KeyProtection& protection) {
    const ByteString salt = saltFor(key, password);
    const ByteString cipherText = encrypt(deriveKey(protection, password, salt), key.encoding());
    const auto info = asn1::create<X509_SIG>(ASN1_ITEM_rptr(X509_SIG));
    X509_ALGOR* algorithm = nullptr;
    ASN1_OCTET_STRING* octets = nullptr;
    X509_SIG_getm(info.get(), &algorithm, &octets);
    check(X509_ALGOR_copy(algorithm, encodeHeader(protection, salt).get()),
          "cannot encode the key encryption scheme");
    asn1::setBytes(octets, cipherText);
    return asn1::encode(ASN1_ITEM_rptr(X509_SIG), info.get());
}

OpenedKeyFile openKeyFile(ByteView file, ByteView password) {
    const auto info = asn1::decode<X509_SIG>(ASN1_ITEM_rptr(X509_SIG), file);
    const X509_ALGOR* algorithm = nullptr;
    const ASN1_OCTET_STRING* octets = nullptr;
    X509_SIG_get0(info.get(), &algorithm, &octets);
    Header header =
        readHeader(der::readAlgorithm(asn1::encode(ASN1_ITEM_rptr(X509_ALGOR), algorithm)));
    const ByteString cipherText(asn1::view(octets));
    require(!cipherText.empty(), "the file holds no key");

    CipherKey cipherKey = deriveKey(header.protection, password, header.salt);
    auto key = tryDecrypt(cipherKey, cipherText);
    if (!key && header.protection.scheme == oids::kSeedCbc) {
        header.protection.foreignIv = true;
        cipherKey.iv = kForeignIv;
        key = tryDecrypt(cipherKey, cipherText);
    }
    if (!key) {
        throw Error("wrong password", Reason::WrongKeyPassword);
    }
    return {*key, header.protection};
}

}  // namespace keystead::kit
