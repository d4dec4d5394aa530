// The part of crypt.h that works with key pairs.
#include "keystead/cltk/api_call.h"
#include "keystead/cltk/crypt.h"

using namespace keystead;
using namespace keystead::cltk;
using kit::Digest;
using kit::KeyKind;

namespace {

// The two refusals differ in type: kit::Error carries no toolkit code, so the kitStep of
// CLTK_CRYPT_GenKeyPair supplies one, while ApiError brings its own.
kit::PrivateKey generateKey(int number) {
    constexpr size_t kRsaBits = 1024;
    switch (number) {
        case kRsa1024:
            return kit::generateRsaKey(kRsaBits);
        case kKcdsa1024:
            return kit::generateKcdsaKey();
        case kUnofferedKeyPair:
            throw kit::Error("this kind of key is not offered");
        default:
            throw ApiError(kErrUnsupportedKeyAlgorithm);
    }
}

// Decides which key and digest may sign together. The RSA size is counted in whole bytes: a
// 128-byte modulus gives 1024 bits and passes with every digest but HAS-160, a 64-byte one gives
// 512 and is refused with SHA-256 too, and a 192-byte one gives 1536 and is refused whatever the
// digest.
bool isOffered(const kit::PrivateKey& key, Digest digest) {
    switch (key.kind()) {
        case KeyKind::Rsa: {
            const size_t bits = 8 * key.modulusBytes();
            return digest != Digest::Has160 &&
                   (bits == 1024 || bits == 2048 || (bits == 512 && digest != Digest::Sha256));
        }
        case KeyKind::Kcdsa:
            return digest == Digest::Sha1 || digest == Digest::Has160;
        case KeyKind::Dsa:
            return digest == Digest::Sha1;
        default:
            return false;
    }
}

ByteString sign(ByteView certificate, const kit::PrivateKey& key, Digest digest, ByteView data) {
    kit::require(isOffered(key, digest), "unsupported key or digest");
    // An RSA key signs without a look at the certificate, which may then be empty. For DSA and
    // KCDSA the certificate's public key must belong to the private key, or nothing is signed.
    if (key.kind() != KeyKind::Rsa) {
        key.checkPair(kit::publicKeyOf(certificate));
    }
    return key.sign(digest, data);
}

// A number that is neither kind is refused here, so callers may read false as "public key or
// certificate".
bool isPrivate(int keyKind) {
    ensure(keyKind == kPrivateKey || keyKind == kPublicKeyOrCertificate, kErrUnsupportedKeyKind);
    return keyKind == kPrivateKey;
}

}  // namespace

int CLTK_CRYPT_GenKeyPair(CLTK_API_CTX* ctx, int nAlg, CLTK_BINSTR* pPriKey, CLTK_BINSTR* pPubKey) {
    return apiCall(ctx, __func__, [&] {
        requireOutput(pPriKey, "pPriKey");
        requireOutput(pPubKey, "pPubKey");
        kitStep(kErrKeyPairGenerationFailed, [&] {
            const kit::PrivateKey key = generateKey(nAlg);
            // Derived before either output is filled, so that a failure here leaves both
            // untouched.
            const kit::PublicKey publicKey = key.publicKey();
            setOutput(pPriKey, key.encoding(), "priKey");
            setOutput(pPubKey, publicKey.encoding(), "pubKey");
        });
    });
}

int CLTK_CRYPT_Sign(CLTK_API_CTX* ctx, const CLTK_BINSTR* pCert, const CLTK_BINSTR* pPriKey,
                    int nHashAlg, const CLTK_BINSTR* pData, CLTK_BINSTR* pSignature) {
    return apiCall(ctx, __func__, [&] {
        const ByteView key = requireInput(pPriKey, "서명용 개인키를 지정해 주세요."_ko);
        requireOutput(pSignature, "pSignature");
        // Looked up outside the step, so that kErrSigningFailed covers only the key, the choice of
        // key and digest, and the signing itself.
        const Digest digest = digestByNumber(nHashAlg);
        const ByteString signature = kitStep(kErrSigningFailed, [&] {
            return sign(viewOf(pCert), kit::PrivateKey(key), digest, viewOf(pData));
        });
        setOutput(pSignature, signature, "signature");
    });
}

int CLTK_CRYPT_Verify(CLTK_API_CTX* ctx, const CLTK_BINSTR* pCert, int nHashAlg,
                      const CLTK_BINSTR* pData, const CLTK_BINSTR* pSignature) {
    return apiCall(ctx, __func__, [&] {
        const ByteView key = requireInput(pCert, "공개키 또는 인증서를 지정해 주세요."_ko);
        const ByteView signature = requireInput(pSignature, "서명값를 지정해 주세요."_ko);
        const Digest digest = digestByNumber(nHashAlg);
        // verify() reports a mismatch by throwing, not by a result. A certificate that cannot be
        // read fails inside the same step, under the same code. isOffered() is not asked, so its
        // limits apply to signing alone.
        kitStep(kErrWrongSignature,
                [&] { kit::publicKeyOf(key).verify(digest, viewOf(pData), signature); });
    });
}

int CLTK_CRYPT_AsymEncrypt(CLTK_API_CTX* ctx, int nKeyKind, const CLTK_BINSTR* pKey,
                           const CLTK_BINSTR* pData, CLTK_BINSTR* pEncData) {
    return apiCall(ctx, __func__, [&] {
        const ByteView key =
            requireInput(pKey, "암호화에 사용할 개인키 또는 인증서(공개키)를 지정하세요."_ko);
        const ByteView data = requireInput(pData, "암호화할 데이터를 지정하세요."_ko);
        requireOutput(pEncData, "pEncData");
        const ByteString result = kitStep(kErrEncryptionFailed, [&] {
            // The OAEP setting concerns only encryption with the public key. The private-key
            // operation does not depend on it and works under either RSA version.
            if (isPrivate(nKeyKind)) {
                return kit::PrivateKey(key).encrypt(data);
            }
            refuseOaep(*ctx);
            return kit::publicKeyOf(key).encrypt(data);
        });
        setOutput(pEncData, result, "encData");
    });
}

int CLTK_CRYPT_AsymDecrypt(CLTK_API_CTX* ctx, int nKeyKind, const CLTK_BINSTR* pKey,
                           const CLTK_BINSTR* pEncData, CLTK_BINSTR* pData) {
    return apiCall(ctx, __func__, [&] {
        const ByteView key =
            requireInput(pKey, "복호화에 사용할 개인키 또는 인증서(공개키)를 지정하세요."_ko);
        const ByteView data = requireInput(pEncData, "복호화할 데이터를 지정하세요."_ko);
        requireOutput(pData, "pData");
        const ByteString result = kitStep(kErrDecryptionFailed, [&] {
            // The mirror of CLTK_CRYPT_AsymEncrypt: the public key undoes what the private key
            // encrypted, without regard to the OAEP setting, and the private key undoes what the
            // public key encrypted, subject to it.
            if (!isPrivate(nKeyKind)) {
                return kit::publicKeyOf(key).decrypt(data);
            }
            refuseOaep(*ctx);
            return kit::PrivateKey(key).decrypt(data);
        });
        setOutput(pData, result, "data");
    });
}
