#include "keystead/kit/pkcs12.h"

#include <openssl/pkcs12.h>

#include "keystead/kit/asn1.h"
#include "keystead/kit/cipher.h"
#include "keystead/kit/key_derivation.h"
#include "platform/code_page.h"

namespace keystead::kit {
namespace {

constexpr Oid kPbeTripleDes = "1.2.840.113549.1.12.1.3";
constexpr Oid kPbeRc2With40Bits = "1.2.840.113549.1.12.1.6";
constexpr Oid kKeyBag = "1.2.840.113549.1.12.10.1.1";
constexpr Oid kShroudedKeyBag = "1.2.840.113549.1.12.10.1.2";
constexpr Oid kCertBag = "1.2.840.113549.1.12.10.1.3";

constexpr int64_t kVersion = 3;
constexpr size_t kSaltSize = 8;
constexpr int64_t kIterations = 2000;
constexpr int64_t kMacIterations = 1024;

struct Scheme {
    Oid oid;
    Cipher cipher;
    size_t keySize;
};

constexpr Scheme kSchemes[] = {
    {"1.2.840.113549.1.12.1.1", Cipher::Rc4, 16},
    {"1.2.840.113549.1.12.1.2", Cipher::Rc4, 5},
    {kPbeTripleDes, Cipher::TripleDes, 24},
    {"1.2.840.113549.1.12.1.4", Cipher::TwoKeyTripleDes, 16},
    {"1.2.840.113549.1.12.1.5", Cipher::Rc2, 16},
    {kPbeRc2With40Bits, Cipher::Rc2, 5},
};

const Scheme& schemeOf(Oid oid) {
    const auto* scheme = std::ranges::find(kSchemes, oid, &Scheme::oid);
    require(scheme != std::end(kSchemes), "unsupported encryption scheme");
    return *scheme;
}

CipherKey deriveKey(const Scheme& scheme, ByteView password, const Stretching& stretching) {
    CipherKey key{scheme.cipher,
                  pkcs12Key(Digest::Sha1, Pkcs12Purpose::Key, password, stretching, scheme.keySize),
                  {}};
    if (const size_t size = ivSize(scheme.cipher); size != 0) {
        key.iv = pkcs12Key(Digest::Sha1, Pkcs12Purpose::Iv, password, stretching, size);
    }
    return key;
}

ByteString macOf(Digest kind, ByteView data, ByteView password, const Stretching& stretching) {
    const size_t keySize = digest(kind, {}).size();
    return hmac(kind, pkcs12Key(kind, Pkcs12Purpose::Mac, password, stretching, keySize), data);
}

ByteString widened(std::string_view password) {
    auto wide = ByteString::zeros(2 * password.size() + 2);
    for (size_t i = 0; i < password.size(); ++i) {
        wide[2 * i + 1] = static_cast<uint8_t>(password[i]);
    }
    return wide;
}

ByteString asUtf16(std::string_view password) {
    std::string utf8 = platform::toUtf8(password);
    unsigned char* wide = nullptr;
    int size = 0;
    OPENSSL_utf82uni(utf8.data(), intSize(utf8.size()), &wide, &size);
    OPENSSL_cleanse(utf8.data(), utf8.size());
    ByteString result(
        ByteView(check(wide, "cannot convert the password"), static_cast<size_t>(size)));
    OPENSSL_clear_free(wide, static_cast<size_t>(size));
    return result;
}

void freeBags(STACK_OF(PKCS12_SAFEBAG) * bags) {
    sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
}

void freeSafes(STACK_OF(PKCS7) * safes) {
    sk_PKCS7_pop_free(safes, PKCS7_free);
}

using Bags = Handle<STACK_OF(PKCS12_SAFEBAG), freeBags>;
using Safes = Handle<STACK_OF(PKCS7), freeSafes>;

Bags newBags() {
    return Bags(check(sk_PKCS12_SAFEBAG_new_null(), "out of memory"));
}

// Takes the bag over.
void add(const Bags& bags, PKCS12_SAFEBAG* bag) {
    if (sk_PKCS12_SAFEBAG_push(bags.get(), bag) <= 0) {
        PKCS12_SAFEBAG_free(bag);
        throwOpenSslError("out of memory");
    }
}

struct Encrypted {
    asn1::Value<X509_ALGOR> algorithm;
    ByteString cipherText;
};

Encrypted protect(Oid scheme, ByteView password, ByteView data) {
    const Stretching stretching{ByteString(digest(Digest::Sha1, data).view().first(kSaltSize)),
                                kIterations};
    return {asn1::algorithm(scheme, stretching.encoding()),
            encrypt(deriveKey(schemeOf(scheme), password, stretching), data)};
}

// The bag's localKeyId is its pair's position, from 1, as four bytes little-endian.
void setKeyId(PKCS12_SAFEBAG* bag, size_t position) {
    unsigned char littleEndian[] = {static_cast<uint8_t>(position), 0, 0, 0};
    check(PKCS12_add_localkeyid(bag, littleEndian, sizeof littleEndian), "cannot encode a key ID");
}

// Packed from the encoding as it is, not from OpenSSL's form of the certificate.
PKCS12_SAFEBAG* certificateBag(const Certificate& certificate) {
    const auto encoding = asn1::any(certificate.encoding());
    return check(PKCS12_item_pack_safebag(encoding.get(), ASN1_ITEM_rptr(ASN1_ANY),
                                          NID_x509Certificate, NID_certBag),
                 "cannot encode a certificate bag");
}

PKCS7* keySafe(const PfxContents& contents, ByteView password) {
    const Bags bags = newBags();
    for (const PfxPair& pair : contents.pairs) {
        const Encrypted key = protect(kPbeTripleDes, password, pair.key.encoding());
        auto info = asn1::create<X509_SIG>(ASN1_ITEM_rptr(X509_SIG));
        X509_ALGOR* algorithm = nullptr;
        ASN1_OCTET_STRING* octets = nullptr;
        X509_SIG_getm(info.get(), &algorithm, &octets);
        check(X509_ALGOR_copy(algorithm, key.algorithm.get()), "cannot encode a key bag");
        asn1::setBytes(octets, key.cipherText);
        PKCS12_SAFEBAG* bag =
            check(PKCS12_SAFEBAG_create0_pkcs8(info.get()), "cannot encode a key bag");
        static_cast<void>(info.release());
        add(bags, bag);
        setKeyId(bag, sk_PKCS12_SAFEBAG_num(bags.get()));
    }
    return check(PKCS12_pack_p7data(bags.get()), "cannot encode a safe");
}

PKCS7* certificateSafe(const PfxContents& contents, ByteView password) {
    const Bags bags = newBags();
    for (const PfxPair& pair : contents.pairs) {
        PKCS12_SAFEBAG* bag = certificateBag(pair.certificate);
        add(bags, bag);
        setKeyId(bag, sk_PKCS12_SAFEBAG_num(bags.get()));
    }
    for (const Certificate& certificate : contents.caCertificates) {
        add(bags, certificateBag(certificate));
    }
    const Encrypted safe = protect(kPbeRc2With40Bits, password,
                                   asn1::encode(ASN1_ITEM_rptr(PKCS12_SAFEBAGS), bags.get()));
    Handle<PKCS7, PKCS7_free> info(check(PKCS7_new(), "out of memory"));
    check(PKCS7_set_type(info.get(), NID_pkcs7_encrypted), "cannot encode a safe");
    PKCS7_ENC_CONTENT* content = info->d.encrypted->enc_data;
    ASN1_OBJECT_free(content->content_type);
    content->content_type = OBJ_nid2obj(NID_pkcs7_data);
    check(X509_ALGOR_copy(content->algorithm, safe.algorithm.get()), "cannot encode a safe");
    ASN1_OCTET_STRING* cipherText = check(ASN1_OCTET_STRING_new(), "out of memory");
    ASN1_OCTET_STRING_free(content->enc_data);
    content->enc_data = cipherText;
    asn1::setBytes(content->enc_data, safe.cipherText);
    return info.release();
}

// Takes the safe over.
void add(const Safes& safes, PKCS7* safe) {
    if (sk_PKCS7_push(safes.get(), safe) <= 0) {
        PKCS7_free(safe);
        throwOpenSslError("out of memory");
    }
}

struct KeyBag {
    ByteString id;
    PrivateKey key;
};

struct CertificateBag {
    ByteString id;
    Certificate certificate;
};

// Whatever the bags' IDs claim, a key goes only with a certificate of its own public key: an
// imported pair replaces the stored one, which must not give way to a key that cannot use it.
bool belongTogether(const KeyBag& key, const CertificateBag& bag) {
    return (key.id.empty() || key.id == bag.id) &&
           succeeds([&] { key.key.checkPair(bag.certificate.publicKey()); });
}

// Collects the bags of an AuthenticatedSafe under one form of the password.
class SafeReader {
public:
    explicit SafeReader(ByteView password) : password_(password) {}

    void readAuthenticatedSafe(ByteView encoding) {
        for (const ByteString& element : der::readSequence(encoding)) {
            readBags(safeContents(element));
        }
    }

    PfxContents pairUp() {
        PfxContents contents;
        for (const KeyBag& key : keys_) {
            const auto found = std::ranges::find_if(
                certificates_, [&](const CertificateBag& bag) { return belongTogether(key, bag); });
            require(found != certificates_.end(), "a key has no certificate");
            contents.pairs.push_back({found->certificate, key.key});
            certificates_.erase(found);
        }
        for (const CertificateBag& bag : certificates_) {
            contents.caCertificates.push_back(bag.certificate);
        }
        return contents;
    }

private:
    // Decrypts, and takes a result that `parse` refuses for the sign of a wrong password.
    template <class Parse>
    auto decryptAs(ByteView encodedAlgorithm, ByteView cipherText, Parse parse) {
        const auto algorithm = der::readAlgorithm(encodedAlgorithm);
        const Scheme& scheme = schemeOf(algorithm.oid);
        const auto stretching = Stretching::read(algorithm.parameters);
        iterations_ += stretching.iterations;
        require(iterations_ <= kMostIterationsOfFile, "unreasonable iteration count");
        const CipherKey key = deriveKey(scheme, password_, stretching);
        return failingAs(Reason::WrongPfxPassword, [&] { return parse(decrypt(key, cipherText)); });
    }

    std::vector<ByteString> safeContents(ByteView contentInfo) {
        const auto info = asn1::decode<PKCS7>(ASN1_ITEM_rptr(PKCS7), contentInfo);
        require(info->d.ptr != nullptr, "a safe has no content");
        if (PKCS7_type_is_data(info.get())) {
            return der::readSequence(asn1::view(info->d.data));
        }
        require(PKCS7_type_is_encrypted(info.get()), "unsupported kind of safe");
        const PKCS7_ENC_CONTENT* content = info->d.encrypted->enc_data;
        require(content->enc_data != nullptr, "a safe has no content");
        return decryptAs(asn1::encode(ASN1_ITEM_rptr(X509_ALGOR), content->algorithm),
                         asn1::view(content->enc_data), der::readSequence);
    }

    void readBags(std::span<const ByteString> encodings) {
        for (const ByteString& encoding : encodings) {
            const auto bag = asn1::decode<PKCS12_SAFEBAG>(ASN1_ITEM_rptr(PKCS12_SAFEBAG), encoding);
            const std::string type = asn1::oidOf(PKCS12_SAFEBAG_get0_type(bag.get()));
            if (type == kShroudedKeyBag || type == kKeyBag) {
                require(keys_.size() < kMostPfxPairs, "too many keys");
                keys_.push_back({keyIdOf(bag.get()), keyOf(bag.get())});
            } else if (type == kCertBag &&
                       PKCS12_SAFEBAG_get_bag_nid(bag.get()) == NID_x509Certificate) {
                certificates_.push_back({keyIdOf(bag.get()), certificateOf(bag.get())});
            }
        }
    }

    PrivateKey keyOf(const PKCS12_SAFEBAG* bag) {
        if (const PKCS8_PRIV_KEY_INFO* plain = PKCS12_SAFEBAG_get0_p8inf(bag)) {
            return PrivateKey(asn1::encode(ASN1_ITEM_rptr(PKCS8_PRIV_KEY_INFO), plain));
        }
        const X509_ALGOR* algorithm = nullptr;
        const ASN1_OCTET_STRING* cipherText = nullptr;
        X509_SIG_get0(PKCS12_SAFEBAG_get0_pkcs8(bag), &algorithm, &cipherText);
        return decryptAs(asn1::encode(ASN1_ITEM_rptr(X509_ALGOR), algorithm),
                         asn1::view(cipherText), [](ByteView key) { return PrivateKey(key); });
    }

    // Taken from the encoding: OpenSSL's accessor would decode the certificate a second time.
    static Certificate certificateOf(const PKCS12_SAFEBAG* bag) {
        const auto fields =
            der::readFields(asn1::encode(ASN1_ITEM_rptr(PKCS12_SAFEBAG), bag), 2, 3);
        const auto certBag = der::readFields(der::readExplicit(0, fields[1]), 2, 2);
        return Certificate(der::readOctetString(der::readExplicit(0, certBag[1])));
    }

    static ByteString keyIdOf(const PKCS12_SAFEBAG* bag) {
        const ASN1_TYPE* id = PKCS12_SAFEBAG_get0_attr(bag, NID_localKeyID);
        return id ? der::readOctetString(asn1::encode(id)) : ByteString();
    }

    static constexpr int64_t kMostIterationsOfFile = 4 * kMostIterations;

    ByteView password_;
    int64_t iterations_ = 0;
    std::vector<KeyBag> keys_;
    std::vector<CertificateBag> certificates_;
};

// MacData ::= SEQUENCE { mac DigestInfo, macSalt OCTET STRING, iterations INTEGER DEFAULT 1 }
void checkMac(ByteView macData, ByteView safe, ByteView password) {
    const auto fields = der::readFields(macData, 2, 3);
    const auto mac = der::readFields(fields[0], 2, 2);
    const Digest digest = digestByOid(der::readAlgorithm(mac[0]).oid);
    const auto stretching =
        Stretching::read(fields[1], fields.size() == 3 ? fields[2] : der::integer(1));
    require(platform::equalInConstantTime(der::readOctetString(mac[1]),
                                          macOf(digest, safe, password, stretching)),
            "wrong MAC");
}

// The MAC comes last: only a failed decryption tells a wrong password from a damaged file.
PfxContents open(ByteView safe, ByteView macData, ByteView password) {
    SafeReader reader(password);
    reader.readAuthenticatedSafe(safe);
    checkMac(macData, safe, password);
    return reader.pairUp();
}

}  // namespace

ByteString makePfx(const PfxContents& contents, std::string_view password) {
    require(!contents.pairs.empty() && contents.pairs.size() <= kMostPfxPairs,
            "wrong number of key pairs");
    const ByteString wide = widened(password);
    const Safes safes(check(sk_PKCS7_new_null(), "out of memory"));
    add(safes, keySafe(contents, wide));
    add(safes, certificateSafe(contents, wide));
    const ByteString safe = asn1::encode(ASN1_ITEM_rptr(PKCS12_AUTHSAFES), safes.get());
    const Handle<PKCS12, PKCS12_free> pfx(check(PKCS12_init(NID_pkcs7_data), "out of memory"));
    check(PKCS12_pack_authsafes(pfx.get(), safes.get()), "cannot encode the PFX");

    // The MAC is the kit's own: OpenSSL's would widen a CP949 password otherwise.
    Stretching stretching{digest(Digest::Sha1, safe), kMacIterations};
    check(PKCS12_setup_mac(pfx.get(), kMacIterations, stretching.salt.data(),
                           intSize(stretching.salt.size()), EVP_sha1()),
          "cannot encode the MAC");
    const ASN1_OCTET_STRING* mac = nullptr;
    PKCS12_get0_mac(&mac, nullptr, nullptr, nullptr, pfx.get());
    asn1::setBytes(const_cast<ASN1_OCTET_STRING*>(mac),
                   macOf(Digest::Sha1, safe, wide, stretching));
    return asn1::encode(ASN1_ITEM_rptr(PKCS12), pfx.get());
}

PfxContents readPfx(ByteView file, std::string_view password) {
    const auto fields = der::readFields(file, 3, 3);
    require(der::readInteger(fields[0]) == kVersion, "unsupported PFX version");
    const auto info = asn1::decode<PKCS7>(ASN1_ITEM_rptr(PKCS7), fields[1]);
    require(PKCS7_type_is_data(info.get()) && info->d.data, "the PFX holds no data");
    const ByteView safe = asn1::view(info->d.data);

    const ByteString wide = widened(password);
    try {
        return open(safe, fields[2], wide);
    } catch (const Error& error) {
        const ByteString utf16 = asUtf16(password);
        if (error.reason() != Reason::WrongPfxPassword || utf16 == wide) {
            throw;
        }
        return open(safe, fields[2], utf16);
    }
}

}  // namespace keystead::kit
