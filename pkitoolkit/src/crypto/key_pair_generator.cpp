#include "pkitoolkit/src/crypto/key_pair_generator.h"

#include "pkitoolkit/src/crypto/registry.h"
#include "pkitoolkit/src/crypto/rsa_key_pair_generator.h"
#include "pkitoolkit/src/crypto/signature.h"
#include "platform/code_page.h"

using namespace pkitoolkit;

namespace {

constinit const Logger kLog{"KeyPairGenerator"};
constinit Registry<KeyPairGenerator, RSAKeyPairGenerator> registry{kLog};

}  // namespace

KeyPairGenerator* KeyPairGenerator::getInstance(const char* name) {
    registry.requireBuilt("KeyPairGenerator가 초기화되지 않았습니다."_ko);
    const std::string_view wanted = name != nullptr ? name : "";
    return registry
        .require<QMPKI::NoSuchAlgorithmException>(wanted, kUnknownAlgorithm,
                                                  "해당 알고리즘(%s)을 찾을수가 없습니다."_ko)
        .release();
}

void KeyPairGenerator::_Initialize() {
    registry.build();
}

void KeyPairGenerator::_Finalize() {
    registry.release();
}

KeyPairGenerator::KeyPairGenerator(const char* name, int keySize)
    : LogUtil(name), keySize_(keySize), name_(name) {}

void KeyPairGenerator::initialize(EC_FIELD_MODE, _ECCF2mCurveMode, EC_DOMAIN_MODE,
                                  EC_DATA_CONVERSION_MODE) {}

void KeyPairGenerator::initialize(EC_FIELD_MODE, _ECCFpCurveMode, EC_DOMAIN_MODE,
                                  EC_DATA_CONVERSION_MODE) {}

bool KeyPairGenerator::signsAndVerifies(Signature& engine, PrivateKey* privateKey,
                                        PublicKey* publicKey, const ByteArray& message) {
    ByteArray signature;
    engine.setMessageDigestAlgorithm(kAlgSha1);
    engine.initSign(privateKey, publicKey);
    engine.update(message);
    engine.sign(&signature);
    engine.initVerify(publicKey);
    engine.update(message);
    return engine.verify(&signature);
}
