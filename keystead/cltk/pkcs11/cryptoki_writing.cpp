#include <algorithm>

#include "keystead/cltk/pkcs11/cryptoki.h"
#include "keystead/cltk/pkcs11/layout.h"
#include "keystead/cltk/pkcs11/object_store.h"
#include "keystead/kit/identity.h"
#include "keystead/support/client_log.h"

namespace keystead {

using namespace cltk;
using namespace cltk::pkcs11;
using Kind = CCryptoki::Kind;

namespace {

namespace der = kit::der;

constexpr uint8_t kPublicExponent[] = {1, 0, 1};
constexpr size_t kModulusLimit = 1000;
// Some drivers take a private key's numbers only in multiples of this many bytes.
constexpr size_t kComponentUnit = 8;

bool signs(Kind kind) {
    return kind != Kind::Km;
}

bool enciphers(Kind kind) {
    return kind != Kind::Sign;
}

Kind usageOf(const kit::Certificate& certificate) {
    if (!kitStep(kErrBadCertificate, [&] { return certificate.keyUsage(); })) {
        return Kind::Both;
    }
    if (certificate.allowsUsage(kit::kDigitalSignature | kit::kNonRepudiation)) {
        return Kind::Sign;
    }
    if (certificate.allowsUsage(kit::kKeyEncipherment)) {
        return Kind::Km;
    }
    throw ApiError(kErrBadCertificate,
                   "This certificate is not for the signing or the encryption.");
}

kit::Certificate parseCertificate(ByteView encoding) {
    return kitStep(kErrBadCertificate, [&] { return kit::Certificate(encoding); });
}

ByteString keyIdOf(ByteView rsaPublicKey) {
    return kitStep(kErrKeyIdNotBuilt, [&] { return kit::digest(kit::Digest::Sha1, rsaPublicKey); });
}

void requireKeyId(ByteView keyId, int code) {
    if (keyId.empty()) {
        throw ApiError(code, "set CKA_ID.");
    }
}

// The numbers of a PKCS #1 structure, without leading zeros. Some old keys lack the sign byte.
std::vector<ByteString> readNumbers(ByteView encoding, size_t count) {
    std::vector<ByteString> numbers;
    for (const ByteString& field : der::readFields(encoding, count, count)) {
        kit::require(der::hasTag(field, der::kInteger), "not an RSA key");
        const ByteView bytes = der::contents(field);
        const auto first = std::ranges::find_if(bytes, [](uint8_t byte) { return byte != 0; });
        numbers.emplace_back(ByteView(first, bytes.end()));
    }
    return numbers;
}

ByteString padded(const ByteString& number) {
    const size_t missing = (kComponentUnit - number.size() % kComponentUnit) % kComponentUnit;
    return ByteString::zeros(missing) + number;
}

Attributes publicKeyTemplate(Kind kind) {
    return Attributes(ObjectType::PublicKey)
        .flag(CKA_TOKEN, true)
        .flag(CKA_PRIVATE, false)
        .flag(CKA_WRAP, enciphers(kind))
        .flag(CKA_ENCRYPT, enciphers(kind))
        .flag(CKA_VERIFY, signs(kind));
}

Attributes privateKeyTemplate(Kind kind) {
    return Attributes(ObjectType::PrivateKey)
        .flag(CKA_TOKEN, true)
        .flag(CKA_PRIVATE, true)
        .flag(CKA_SENSITIVE, true)
        .flag(CKA_UNWRAP, enciphers(kind));
}

// Writes the objects of one certificate.
struct PairWriter {
    ObjectStore store;
    ByteView keyId;
    Kind kind;
    const kit::Certificate& certificate;

    void put(ObjectType type, const Attributes& attributes, const char* name) const {
        store.replace([&] { return store.FindObjectByID(type, keyId); }, attributes, name);
    }

    void WriteCert() const {
        requireKeyId(keyId, kErrCertificateWrite);
        put(ObjectType::Certificate,
            Attributes(ObjectType::Certificate)
                .flag(CKA_TOKEN, true)
                .bytes(CKA_VALUE, certificate.encoding())
                .bytes(CKA_ID, keyId)
                .bytes(CKA_SUBJECT, certificate.subjectName())
                .text(CKA_LABEL, labelOf(kind, "CERT", keyId)),
            "certificate");
    }

    void WritePubKey() const {
        const auto numbers = kitStep(
            kErrBadTokenPublicKey, [&] { return readNumbers(certificate.publicKey().bits(), 2); });
        put(ObjectType::PublicKey,
            publicKeyTemplate(kind)
                .bytes(CKA_MODULUS, numbers[0])
                .bytes(CKA_PUBLIC_EXPONENT, numbers[1])
                .bytes(CKA_ID, keyId)
                .text(CKA_LABEL, labelOf(kind, "PUB_KEY", keyId))
                .bytes(CKA_SUBJECT, certificate.subjectName()),
            "public key");
    }

    void WritePriKey(const kit::PrivateKey& key) const {
        constexpr CK_ATTRIBUTE_TYPE kComponents[] = {
            CKA_MODULUS, CKA_PUBLIC_EXPONENT, CKA_PRIVATE_EXPONENT, CKA_PRIME_1,
            CKA_PRIME_2, CKA_EXPONENT_1,      CKA_EXPONENT_2,       CKA_COEFFICIENT};
        // The version comes before them.
        const auto numbers = kitStep(kErrBadTokenPrivateKey, [&] {
            return readNumbers(key.octets(), 1 + std::size(kComponents));
        });
        Attributes attributes = privateKeyTemplate(kind);
        attributes.flag(CKA_DECRYPT, enciphers(kind)).flag(CKA_SIGN, signs(kind));
        auto number = numbers.begin();
        for (const CK_ATTRIBUTE_TYPE type : kComponents) {
            ++number;
            attributes.bytes(type, type == CKA_PUBLIC_EXPONENT ? *number : padded(*number));
        }
        attributes.bytes(CKA_ID, keyId)
            .text(CKA_LABEL, labelOf(kind, "PRI_KEY", keyId))
            .bytes(CKA_SUBJECT, certificate.subjectName());
        put(ObjectType::PrivateKey, attributes, "private key");
    }

    // Every private key keeps CKA_SIGN, which its next proof of possession needs.
    void updateKeyAttributes() const {
        const Kind usage = usageOf(certificate);
        const auto privateKey = store.FindObjectByID(ObjectType::PrivateKey, keyId);
        const auto publicKey = store.FindObjectByID(ObjectType::PublicKey, keyId);
        const Object keys[] = {required(privateKey, "privateKey"),
                               required(publicKey, "publicKey")};
        store.change(keys[0],
                     Attributes()
                         .bytes(CKA_SUBJECT, certificate.subjectName())
                         .flag(CKA_SIGN, true)
                         .flag(CKA_DECRYPT, enciphers(usage))
                         .flag(CKA_UNWRAP, enciphers(usage)),
                     "private key Label");
        store.change(keys[1],
                     Attributes()
                         .bytes(CKA_SUBJECT, certificate.subjectName())
                         .flag(CKA_VERIFY, signs(usage))
                         .flag(CKA_ENCRYPT, enciphers(usage))
                         .flag(CKA_WRAP, enciphers(usage)),
                     "public key Label");
    }
};

struct GeneratedPair {
    Object publicKey = CK_INVALID_HANDLE;
    Object privateKey = CK_INVALID_HANDLE;
};

GeneratedPair generatePair(const Driver& driver, CK_SESSION_HANDLE session, Kind kind, int bits,
                           bool canSign) {
    WriteClientLog(platform::printfFormat(
        "C_GenerateKeyPair Before\r\n publicExponent = 101, vecModulusBits = %d, bSign-%d "
        "bVerify-%d bEncrypt-%d bDecrypt-%d bWrap-%d bUnwrap-%d",
        bits, canSign, signs(kind), enciphers(kind), enciphers(kind), enciphers(kind),
        enciphers(kind)));
    const Attributes publicKey = publicKeyTemplate(kind)
                                     .number(CKA_MODULUS_BITS, static_cast<CK_ULONG>(bits))
                                     .bytes(CKA_PUBLIC_EXPONENT, kPublicExponent)
                                     .text(CKA_ID, "PUBKEY")
                                     .text(CKA_LABEL, "PUBKEY");
    const Attributes privateKey = privateKeyTemplate(kind)
                                      .flag(CKA_SIGN, canSign)
                                      .flag(CKA_DECRYPT, enciphers(kind))
                                      .text(CKA_ID, "PRIKEY")
                                      .text(CKA_LABEL, "PRIKEY");
    auto publicList = publicKey.list();
    auto privateList = privateKey.list();
    CK_MECHANISM mechanism{CKM_RSA_PKCS_KEY_PAIR_GEN, nullptr, 0};
    GeneratedPair pair;
    driver
        .call(kGenerateKeyPair, session, &mechanism, publicList.data(), publicList.size(),
              privateList.data(), privateList.size(), &pair.publicKey, &pair.privateKey)
        .check(kErrKeyPairGenerationFailed);
    return pair;
}

// Gives a generated pair its key ID and labels, and returns the ID.
ByteString namePair(const ObjectStore& store, GeneratedPair pair, Kind kind, bool setUsage) {
    const ByteString modulus = store.read(pair.publicKey, CKA_MODULUS, kModulusLimit, "public key");
    ByteString keyId =
        keyIdOf(kitStep(kErrKeyIdNotBuilt, [&] { return rsaPublicKey(modulus, kPublicExponent); }));
    Attributes privateKey;
    Attributes publicKey;
    privateKey.text(CKA_LABEL, labelOf(kind, "PRI_KEY", keyId)).bytes(CKA_ID, keyId);
    publicKey.text(CKA_LABEL, labelOf(kind, "PUB_KEY", keyId)).bytes(CKA_ID, keyId);
    if (setUsage) {
        privateKey.flag(CKA_SIGN, true);
        publicKey.flag(CKA_VERIFY, signs(kind));
    }
    store.change(pair.privateKey, privateKey, "private key Label");
    store.change(pair.publicKey, publicKey, "public key Label");
    return keyId;
}

}  // namespace

ByteString CCryptoki::GenKeyPair(Kind kind, int bits) {
    driver_->require(kGenerateKeyPair, kGetAttributeValue, kSetAttributeValue);
    WriteClientLog(
        platform::printfFormat("nKeyType=%d, vecModulusBits=%d", static_cast<int>(kind), bits));
    // A key-management key signs its proof of possession.
    const bool fixedUsage = driverKind_ == kFixedUsageDriver;
    const auto pair = generatePair(*driver_, session_, kind, bits, signs(kind) || fixedUsage);
    try {
        return namePair(objects(), pair, kind, !fixedUsage);
    } catch (const ApiError&) {
        // Without its key ID nobody could find the pair again, not even to delete it.
        ignoringFailure([&] {
            driver_->call(kDestroyObject, session_, pair.privateKey);
            driver_->call(kDestroyObject, session_, pair.publicKey);
        });
        throw;
    }
}

CCryptoki::PublicHalf CCryptoki::GenerateKMKeyPair(int bits) {
    try {
        const auto key = kit::generateRsaKey(static_cast<uint16_t>(bits) == 1024 ? 1024 : 2048);
        const auto publicKey = key.publicKey();
        kmPrivateKey_ = key.encoding();
        return {keyIdOf(publicKey.bits()), publicKey.encoding()};
    } catch (const kit::Error& error) {
        throw Result{__func__, static_cast<CK_RV>(error.code())}.failure(
            kErrKeyPairGenerationFailed, standardText(kErrKeyPairGenerationFailed));
    }
}

void CCryptoki::WriteIssuedCert(ByteView keyId, Kind kind, ByteView certificate,
                                KeyAttributes attributes) {
    if (attributes == KeyAttributes::Update) {
        driver_->require(kSetAttributeValue);
    }
    const kit::Certificate parsed = parseCertificate(certificate);
    const PairWriter writer{objects(), keyId, kind, parsed};
    if (attributes == KeyAttributes::Update) {
        writer.updateKeyAttributes();
    }
    writer.WriteCert();
}

void CCryptoki::SaveIssuedCert(ByteView certificate) {
    WriteCertAndPriKey(certificate, kmPrivateKey_);
}

ByteString CCryptoki::WriteCertAndPriKey(ByteView certificate, ByteView privateKey) {
    const kit::Certificate parsed = parseCertificate(certificate);
    const Kind usage = usageOf(parsed);
    ByteString keyId =
        keyIdOf(kitStep(kErrBadCertificate, [&] { return parsed.publicKey(); }).bits());
    for (int index = 0, count = GetCertCnt(); index < count; ++index) {
        ensure(GetCertInfo(index).keyId != keyId, kErrKeyIdExists);
    }
    const auto key = kitStep(kErrBadPrivateKey, [&] { return kit::PrivateKey(privateKey); });
    const auto random = kitStep(kErrBadPrivateKey, [&] { return kit::identityRandom(key); });

    const PairWriter writer{objects(), keyId, usage, parsed};
    std::vector<ObjectType> written;
    try {
        writer.WriteCert();
        written.push_back(ObjectType::Certificate);
        writer.WritePubKey();
        written.push_back(ObjectType::PublicKey);
        driver_->require(kGetAttributeValue, kSetAttributeValue);
        writer.WritePriKey(key);
        written.push_back(ObjectType::PrivateKey);
        if (usage != Kind::Km && random) {
            WriteRandomForVID(keyId, *random);
        }
    } catch (const ApiError&) {
        for (const ObjectType type : written) {
            ignoringFailure([&] { writer.store.DeleteObjectByID(type, keyId); });
        }
        throw;
    }
    return keyId;
}

void CCryptoki::WriteRandomForVID(ByteView keyId, ByteView random) {
    requireKeyId(keyId, kErrCardRandomWrite);
    const auto store = objects();
    const std::string label = randomLabel(keyId);
    store.replace([&] { return store.FindObjectByLabel(ObjectType::Data, label); },
                  Attributes(ObjectType::Data)
                      .flag(CKA_TOKEN, true)
                      .flag(CKA_PRIVATE, true)
                      .text(CKA_APPLICATION, kApplication)
                      .bytes(CKA_VALUE, random)
                      .text(CKA_LABEL, label),
                  "random");
}

void CCryptoki::DeleteCertAndKey(ByteView keyId) {
    const auto store = objects();
    for (const auto type :
         {ObjectType::PrivateKey, ObjectType::PublicKey, ObjectType::Certificate}) {
        store.DeleteObjectByID(type, keyId);
    }
    store.DeleteObjectByLabel(ObjectType::Data, randomLabel(keyId));
}

void CCryptoki::DeleteKeyPairAndCache(ByteView keyId) {
    kmPrivateKey_.clear();
    DeleteCertAndKey(keyId);
}

}  // namespace keystead
