#include "pkitoolkit/src/service/cmp/cmp_client.h"

#include "pkitoolkit/src/crypto/pbes.h"
#include "pkitoolkit/src/crypto/rsa_key_pair_generator.h"
#include "pkitoolkit/src/crypto/signature.h"
#include "pkitoolkit/src/pkcs/pkcs11/cryptoki_util.h"
#include "pkitoolkit/src/service/cmp/client_steps.h"
#include "pkitoolkit/src/service/cmp/oids.h"
#include "pkitoolkit/src/service/common.h"
#include "platform/settings.h"

using namespace pkitoolkit;
using namespace pkitoolkit::cmp;

namespace {

constexpr char kTokenKeyPasswordDefault[] = "plovtrek";

}  // namespace

void CMP::makeSignature(bool onToken, const ByteArray* data, const OssEncOID& signatureAlg,
                        const OssEncOID& hashAlg, RSAPrivateKey* key, RSAPublicKey* publicKey,
                        const ByteArray& ckaId, ByteArray* signature) {
    sameCode([&] {
        const ByteArray& input = requireGiven(kLog, data);
        ByteArray& out = requireGiven(kLog, signature);
        if (onToken) {
            CryptokiUtil& token = requireGiven(kLog, token_);
            const auto handle = token.getObjectHandleByID(CryptokiUtil::OC_RSA_PRIVATE_KEY, ckaId);
            token.sign(handle, ByteArray(&hashAlg), input, &out);
            return;
        }
        const std::unique_ptr<Signature> engine(Signature::getInstanceByOID(&signatureAlg));
        engine->initSign(&requireGiven(kLog, key), publicKey);
        engine->update(input);
        engine->sign(&out);
    });
}

void CMP::generateKeyPair(const QString& password, const ByteArray* random) {
    if (!secureToken) {
        generateKeyPairWithGenCert(genCert_, password, random);
        return;
    }
    const QString tokenPassword = toQString(platform::Settings::forUser().text(
        "PkiToolkit", "TokenKeyPassword", kTokenKeyPasswordDefault));
    if (certifiesSign(genCert_)) {
        sameCode([&] {
            CryptokiUtil& token = requireGiven(kLog, token_);
            CryptokiUtil::Handle publicHandle = 0;
            ByteArray publicKeyInfo;
            token.genRsaKeyPair(CryptokiUtil::KT_SIGN, static_cast<unsigned long>(algInfo_),
                                &signId_, &publicHandle, &publicKeyInfo);
            sign_.key.reset();
            sign_.encryptedKey.reset();
            sign_.publicKey = std::make_unique<RSAPublicKey>();
            sign_.publicKey->decode(publicKeyInfo);
        });
    }
    if (certifiesKm(genCert_)) {
        generateKeyPairWithGenCert(CMP_GEN_KM, tokenPassword, random);
    }
}

// The new objects go onto the token; then, after an update, the old ones go.
void CMP::storeOnToken(const ByteArray& random, bool replacing) {
    CryptokiUtil& token = requireGiven(kLog, token_);
    if (certifiesSign(genCert_) && sign_.publicKey) {
        token.putCertificateByLabel(CryptokiUtil::KT_SIGN, encodingOf(*sign_.certificate), false,
                                    nullptr, nullptr, nullptr, nullptr);
        token.putRandomValue(random, signId_);
        if (replacing) {
            token.deleteCertAndKey(oldSignId_);
        }
    }
    if (certifiesKm(genCert_) && km_.publicKey) {
        ByteArray keyInfo;
        km_.key->encode(&keyInfo);
        token.putCertNPriKey(encodingOf(*km_.certificate), keyInfo, nullptr, &kmId_);
        keyInfo.fill(0);
        if (replacing) {
            token.deleteCertAndKey(oldKmId_);
        }
    }
}

void CMP::generateKeyPairWithGenCert(CMP_GEN_CERT_FLAG flag, const QString& password,
                                     const ByteArray* random) {
    withPlainFailure(kLog, [&] {
        if (flag != CMP_GEN_SIGN && flag != CMP_GEN_KM && flag != CMP_GEN_BOTH) {
            kLog.fail<CMPException>(kCmpKeyPairNotMade,
                                    "키 쌍 생성 전에 먼저 genp의 freetext를 분석해야 합니다."_ko);
        }
        if (flag != CMP_GEN_KM) {
            generateKeyPairInMemory(algInfo_, sign_, password, random);
        }
        if (flag != CMP_GEN_SIGN) {
            generateKeyPairInMemory(algInfo_, km_, password, nullptr);
        }
    });
}

void CMP::generateKeyPairInMemory(int bits, Keys& keys, const QString& password,
                                  const ByteArray* random) {
    own(kCmpKeyPairNotMade, "키 쌍 생성에 실패하였습니다."_ko, [&] {
        if (password.isEmpty()) {
            missing("키 쌍 생성에 실패하였습니다."_ko);
        }
        RSAKeyPairGenerator generator;
        generator.initialize(bits);
        generator.generateKeyPair();
        RSAPrivateKey* generated = generator.getPrivateKey();
        if (random != nullptr) {
            generated->setRandom(*random);
        }
        ByteArray keyInfo;
        generated->encode(&keyInfo);
        auto key = std::make_unique<RSAPrivateKey>();
        key->decode(keyInfo);
        ByteArray publicInfo;
        generator.getPublicKey()->encode(&publicInfo);
        auto publicKey = std::make_unique<RSAPublicKey>();
        publicKey->decode(publicInfo);
        PBES file;
        file.setPassword(password);
        file.setPBES2(true);
        file.setPriKey(keyInfo);
        auto encryptedKey = std::make_unique<ByteArray>();
        file.encode(encryptedKey.get());
        keyInfo.fill(0);
        keys.key = std::move(key);
        keys.publicKey = std::move(publicKey);
        keys.encryptedKey = std::move(encryptedKey);
    });
}

void CMP::proofsOfPossession(ByteArray& signSignature, ByteArray& kmSignature,
                             QMPKI::AlgorithmIdentifier* popoAlg) {
    const bool sha256 = algInfo_ >= kSha256FromBits;
    const OssEncOID algorithm(sha256 ? kSha256WithRsa : kSha1WithRsa);
    const OssEncOID hash(sha256 ? kSha256 : kSha1);
    popoAlg->set_algorithm(algorithm);
    CMPPKIMessage builder;
    if (certifiesSign(genCert_) && sign_.publicKey != nullptr) {
        const auto input = builder.makeEncodedPOPOSingingKeyInput(sign_.publicKey.get());
        makeSignature(secureToken, input.get(), algorithm, hash, sign_.key.get(),
                      sign_.publicKey.get(), signId_, &signSignature);
    }
    if (certifiesKm(genCert_) && km_.publicKey != nullptr) {
        const auto input = builder.makeEncodedPOPOSingingKeyInput(km_.publicKey.get());
        makeSignature(false, input.get(), algorithm, hash, km_.key.get(), km_.publicKey.get(),
                      ByteArray(), &kmSignature);
    }
}
