#include <utility>

#include "keystead/cltk/pkcs11/cryptoki.h"
#include "keystead/cltk/pkcs11/layout.h"
#include "keystead/cltk/pkcs11/object_store.h"

namespace keystead {

using namespace cltk;
using namespace cltk::pkcs11;

namespace {

constexpr size_t kValueLimit = 10000;
constexpr size_t kListedValueLimit = 4096;
constexpr size_t kNumberLimit = 1000;

}  // namespace

int CCryptoki::GetCertCnt() {
    return static_cast<int>(objects().list(ObjectType::Certificate).size());
}

CCryptoki::CertInfo CCryptoki::GetCertInfo(int index) {
    const auto store = objects();
    const auto found = store.list(ObjectType::Certificate);
    if (index < 0 || std::cmp_greater_equal(index, found.size())) {
        throw ApiError(kErrSearch, "No stored certificate object on token.");
    }
    const Object object = found[static_cast<size_t>(index)];
    const ByteString encoding = store.read(object, CKA_VALUE, kListedValueLimit, "certificate");
    return kitStep(kErrBadCertificate, [&] {
        const kit::Certificate certificate(encoding);
        const bool isKm = certificate.allowsUsage(kit::kKeyEncipherment) &&
                          !certificate.allowsUsage(kit::kDigitalSignature | kit::kNonRepudiation);
        return CertInfo{isKm ? Kind::Km : Kind::Sign, certificate.subjectText(),
                        store.read(object, CKA_ID, kListedValueLimit, "KeyID")};
    });
}

ByteString CCryptoki::ReadCert(ByteView keyId) {
    const auto store = objects();
    const auto object = store.FindObjectByID(ObjectType::Certificate, keyId);
    return store.read(required(object, "certificate"), CKA_VALUE, kValueLimit, "certificate");
}

ByteString CCryptoki::ReadRandomForVID(ByteView keyId) {
    const auto store = objects();
    const auto object = store.FindObjectByLabel(ObjectType::Data, randomLabel(keyId));
    return store.read(required(object, "random"), CKA_VALUE, kValueLimit, "random");
}

ByteString CCryptoki::GetPublicKeyInfo(ByteView keyId) {
    const auto store = objects();
    const Object key = required(store.FindObjectByID(ObjectType::PublicKey, keyId), "publicKey");
    const ByteString modulus = store.read(key, CKA_MODULUS, kNumberLimit, "publicKey");
    const ByteString exponent = store.read(key, CKA_PUBLIC_EXPONENT, kNumberLimit, "publicKey");
    return kitStep(kErrPublicKeyInfoNotBuilt,
                   [&] { return kit::rsaPublicKeyInfo(modulus, exponent); });
}

}  // namespace keystead
