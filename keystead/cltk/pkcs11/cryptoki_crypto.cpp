#include <algorithm>

#include "keystead/cltk/pkcs11/cryptoki.h"
#include "keystead/cltk/pkcs11/object_store.h"
#include "keystead/support/client_log.h"

namespace keystead {

using namespace cltk;
using namespace cltk::pkcs11;

namespace {

constexpr size_t kSignatureLimit = 4096;
constexpr size_t kBlockLimit = 1024;

// One single-part RSA operation.
class RsaOperation {
public:
    RsaOperation(const Driver& driver, CK_SESSION_HANDLE session, int failure)
        : driver_(driver), session_(session), failure_(failure) {}

    void begin(Function<CK_C_SignInit> function, Object key) const {
        CK_MECHANISM mechanism{CKM_RSA_PKCS, nullptr, 0};
        driver_.call(function, session_, &mechanism, key).check(failure_);
    }

    ByteString finish(Function<CK_C_Sign> function, ByteView data, size_t limit) const {
        auto output = ByteString::zeros(limit);
        CK_ULONG size = limit;
        driver_.call(function, session_, input(data), data.size(), output.data(), &size)
            .check(failure_);
        output.resize(std::min<size_t>(size, limit));
        return output;
    }

private:
    const Driver& driver_;
    CK_SESSION_HANDLE session_;
    int failure_;
};

Object privateKeyOf(const ObjectStore& store, ByteView keyId) {
    return required(store.FindObjectByID(ObjectType::PrivateKey, keyId), "private key");
}

Object publicKeyOrCertificate(const ObjectStore& store, ByteView keyId, const char* name) {
    auto object = store.FindObjectByID(ObjectType::PublicKey, keyId);
    if (!object) {
        ignoringFailure([&] { object = store.FindObjectByID(ObjectType::Certificate, keyId); });
    }
    return required(object, name);
}

// The signature must be the key's own: a faulty RSA signature, handed on, can tell its receiver
// the private key. A token that leaves out the value's leading zero bytes gets them back, at the
// modulus's full length (RFC 8017, 4.1), which is what verifiers take.
ByteString requireSignatureOf(const kit::PublicKey& key, ByteView digestInfo,
                              ByteString signature) {
    bool genuine = false;
    kit::succeeds([&] {
        if (signature.size() < key.modulusBytes()) {
            ByteString full = ByteString::zeros(key.modulusBytes() - signature.size());
            full.append(signature.view());
            signature = std::move(full);
        }
        genuine = signature.size() == key.modulusBytes() &&
                  key.decrypt(signature) == ByteString(digestInfo);
    });
    if (!genuine) {
        throw ApiError(kErrSigningFailed,
                       "서명값을 생성하는데 실패하였습니다. 보안토큰의 서명값이 공개키로 "
                       "검증되지 않습니다."_ko);
    }
    return signature;
}

ByteString digestInfoOf(kit::Digest digest, ByteView data) {
    return kitStep(kErrDigestFailed, [&] { return kit::digestInfo(digest, data); });
}

}  // namespace

kit::Digest CCryptoki::chooseDigest(ByteView keyId, DigestChoice choice) {
    if (choice == DigestChoice::Sha1) {
        return kit::Digest::Sha1;
    }
    ByteString certificate;
    try {
        certificate = ReadCert(keyId);
    } catch (const ApiError&) {
        throw ApiError::filled(kErrObjectMissing, "certificate");
    }
    return plainStep(kErrBadCertificate,
                     [&] { return kit::signingDigest(kit::Certificate(certificate)); });
}

ByteString CCryptoki::Sign(ByteView keyId, ByteView data, DigestChoice choice) {
    driver_->require(kSignInit, kSign);
    const kit::Digest kind = chooseDigest(keyId, choice);
    return SignDigest(keyId, kind,
                      kitStep(kErrDigestFailed, [&] { return kit::digest(kind, data); }));
}

ByteString CCryptoki::SignDigest(ByteView keyId, kit::Digest kind, ByteView digest) {
    const Object key = privateKeyOf(objects(), keyId);
    const ByteString digestInfo = kit::digestInfoOfDigest(kind, digest);

    const RsaOperation operation(*driver_, session_, kErrSigningFailed);
    WriteClientLog("C_SignInit");
    WriteClientLogPair("hObject", platform::printfFormat("hObject = %lu", key));
    try {
        operation.begin(kSignInit, key);
    } catch (const ApiError&) {
        WriteClientLog("C_SignInit After E");
        throw;
    }
    WriteClientLog("C_Sign");
    ByteString signature = operation.finish(kSign, digestInfo, kSignatureLimit);
    if (const auto key = verifyingKey(keyId)) {
        return requireSignatureOf(*key, digestInfo, std::move(signature));
    }
    return signature;
}

std::optional<kit::PublicKey> CCryptoki::verifyingKey(ByteView keyId) {
    std::optional<kit::PublicKey> key;
    ignoringFailure([&] {
        const ByteString certificate = ReadCert(keyId);
        kit::succeeds([&] { key.emplace(kit::Certificate(certificate).publicKey()); });
    });
    if (!key) {
        ignoringFailure([&] {
            const ByteString info = GetPublicKeyInfo(keyId);
            kit::succeeds([&] { key.emplace(info); });
        });
    }
    return key;
}

ByteString CCryptoki::SignWithPriKey(ByteView data) {
    try {
        return kit::PrivateKey(kmPrivateKey_).sign(kit::Digest::Sha1, data);
    } catch (const kit::Error& error) {
        throw ApiError(kErrSigningFailed, "서명값 생성에 실패하였습니다."_ko + error.what());
    }
}

void CCryptoki::Verify(ByteView keyId, ByteView data, ByteView signature, DigestChoice choice) {
    driver_->require(kVerifyInit, kVerify);
    const kit::Digest digest = chooseDigest(keyId, choice);
    const Object key = publicKeyOrCertificate(objects(), keyId, "public key or certificate");
    const ByteString digestInfo = digestInfoOf(digest, data);
    RsaOperation(*driver_, session_, kErrWrongSignature).begin(kVerifyInit, key);
    driver_
        ->call(kVerify, session_, input(digestInfo), digestInfo.size(), input(signature),
               signature.size())
        .check(kErrWrongSignature);
}

ByteString CCryptoki::Encrypt(ByteView keyId, ByteView data) {
    driver_->require(kEncryptInit, kEncrypt);
    const RsaOperation operation(*driver_, session_, kErrEncryptionFailed);
    operation.begin(kEncryptInit, publicKeyOrCertificate(objects(), keyId, "public key"));
    return operation.finish(kEncrypt, data, kBlockLimit);
}

ByteString CCryptoki::Decrypt(ByteView keyId, ByteView cipherText) {
    driver_->require(kDecryptInit, kDecrypt);
    const RsaOperation operation(*driver_, session_, kErrDecryptionFailed);
    operation.begin(kDecryptInit, privateKeyOf(objects(), keyId));
    return operation.finish(kDecrypt, cipherText, kBlockLimit);
}

}  // namespace keystead
