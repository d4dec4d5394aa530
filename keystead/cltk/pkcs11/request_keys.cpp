#include "keystead/cltk/pkcs11/request_keys.h"

#include "keystead/cltk/pkcs11/driver.h"
#include "keystead/kit/cmp/bodies.h"
#include "keystead/support/client_log.h"

namespace keystead::cltk::pkcs11 {
namespace {

void prove(CCryptoki& token, RequestKeys::Pair& pair, bool inMemory) {
    if (pair.publicKeyInfo.empty()) {
        return;
    }
    pair.proof = kitStep(kErrPopNotBuilt, [&] {
        const kit::PublicKey key(pair.publicKeyInfo);
        const ByteString input = kit::cmp::makePop(key);
        return kit::cmp::composePop(
            key, inMemory ? token.SignWithPriKey(input)
                          : token.Sign(pair.keyId, input, CCryptoki::DigestChoice::Sha1));
    });
}

}  // namespace

void generateKeyPairByToken(CCryptoki& token, const kit::cmp::CaEnvironment& environment,
                            RequestKeys& keys, const std::string& logName) {
    WriteClientLog(logName + " Start");
    keys.sign = keys.km = {};
    if (environment.key.algorithm != "RSA") {
        throw ApiError(kErrUnsupportedKeyAlgorithm, "Only RSA supported.");
    }
    const int bits = environment.key.bits;
    if (environment.issuesSign()) {
        WriteClientLog("GenerateKeyPair before");
        keys.sign.keyId = token.GenKeyPair(CCryptoki::Kind::Sign, bits);
        WriteClientLog("GetPublicKey before");
        keys.sign.publicKeyInfo = token.GetPublicKeyInfo(keys.sign.keyId);
    }
    if (environment.subscriberMakesKmKey()) {
        WriteClientLog("GenerateKeyPairKM before");
        if (keys.kmInMemory) {
            const auto made = token.GenerateKMKeyPair(bits);
            keys.km = {made.keyId, made.publicKeyInfo};
        } else {
            keys.km.keyId = token.GenKeyPair(CCryptoki::Kind::Km, bits);
            WriteClientLog("GetPublicKeyKM before");
            keys.km.publicKeyInfo = token.GetPublicKeyInfo(keys.km.keyId);
        }
    }
    WriteClientLog(logName + " End");
}

void makePOPByToken(CCryptoki& token, RequestKeys& keys, const std::string& logName) {
    WriteClientLog(logName + " Start");
    prove(token, keys.sign, false);
    prove(token, keys.km, keys.kmInMemory);
    WriteClientLog(logName + " End");
}

void DeleteKeyPairInToken(CCryptoki& token, const RequestKeys& keys, const std::string& logName) {
    WriteClientLog(logName + " Start");
    if (!keys.sign.keyId.empty()) {
        ignoringFailure([&] { token.DeleteCertAndKey(keys.sign.keyId); });
    }
    if (!keys.km.keyId.empty()) {
        ignoringFailure([&] {
            keys.kmInMemory ? token.DeleteKeyPairAndCache(keys.km.keyId)
                            : token.DeleteCertAndKey(keys.km.keyId);
        });
    }
    WriteClientLog(logName + " End");
}

}  // namespace keystead::cltk::pkcs11
