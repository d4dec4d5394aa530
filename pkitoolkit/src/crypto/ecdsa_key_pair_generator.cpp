/*
 * Generates elliptic-curve key pairs through the module and wraps them in key objects that can
 * encode themselves. Both `initialize` overloads store their curve and pass through `configure`,
 * which completes the shared option and copies it to the two keys. `generateKeyPair` then reads
 * the curve from that option and replaces the stored pair only once both new keys are complete.
 */
#include "pkitoolkit/src/crypto/ecdsa_key_pair_generator.h"

#include "pkitoolkit/src/crypto/ec_domain.h"
#include "pkitoolkit/src/crypto/ecdsa_signature.h"
#include "pkitoolkit/src/util/module_call.h"
#include "platform/code_page.h"

using namespace pkitoolkit;

namespace {

constinit const Logger kLog{"ECDSAKeyPairGenerator"};

int curveOf(const ECDSAOption& option) {
    return option.getFieldMode() == kPrimeField ? static_cast<int>(option.getPrimeCurveName())
                                                : static_cast<int>(option.getBinaryCurveName());
}

// A copy of `key` whose option describes the curve really used, and keeps the key's own forms.
template <class EcKey>
EcKey onCurve(EcKey key, const ECDSAOption& used, const _KCurveEC& curve) {
    // A key that was never given an option falls back to the generator's. `forms` may refer to the
    // option inside `key`, so the new one is built apart and set last.
    const ECDSAOption& forms = key.getECOption() != nullptr ? *key.getECOption() : used;
    ECDSAOption option;
    option.setFieldMode(used.getFieldMode());
    option.setPrimeCurveName(used.getPrimeCurveName());
    option.setBinaryCurveName(used.getBinaryCurveName());
    // Measured on the generated curve, so a different value from `setFieldSize` does not reach the
    // keys.
    option.setFieldSize(fieldSizeOf(curve));
    // The lookup depends on the field mode, which therefore has to be set before this call.
    option.setCurveOID(curveOf(used));
    option.setECDomainChoice(forms.getECDomainChoice());
    option.setDataConversionMode(forms.getDataConversionMode());
    key.setECOption(&option);
    return key;
}

}  // namespace

void ECDSAKeyPairGenerator::initialize(EC_FIELD_MODE field, _ECCF2mCurveMode curve,
                                       EC_DOMAIN_MODE domainChoice,
                                       EC_DATA_CONVERSION_MODE conversion) {
    option_.setBinaryCurveName(curve);
    configure(field, kBinaryField, curve, domainChoice, conversion);
}

void ECDSAKeyPairGenerator::initialize(EC_FIELD_MODE field, _ECCFpCurveMode curve,
                                       EC_DOMAIN_MODE domainChoice,
                                       EC_DATA_CONVERSION_MODE conversion) {
    option_.setPrimeCurveName(curve);
    configure(field, kPrimeField, curve, domainChoice, conversion);
}

void ECDSAKeyPairGenerator::setECOptionToKey() {
    publicKey_.setECOption(&option_);
    privateKey_.setECOption(&option_);
}

void ECDSAKeyPairGenerator::generateKeyPair() {
    const int curve = curveOf(option_);
    // Looked up again, because the setters may have changed the field or curve since `configure`
    // ran.
    option_.setCurveOID(curve);
    _KeyECDSAPub publicRecord{};
    Wiped<_KeyECDSAPrv> privateRecord;
    requireModuleSuccess<QMPKI::InitializationException>(
        kLog, kNotInitialized,
        option_.getFieldMode() == kPrimeField
            ? CALL_MODULE(kLog, PubKeyGenECDSAFp, &publicRecord, privateRecord.get(), curve)
            : CALL_MODULE(kLog, PubKeyGenECDSAF2m, &publicRecord, privateRecord.get(), curve));

    // Built aside, so that a form that cannot be encoded leaves the old pair whole.
    ECDSAPrivateKey privateKey = onCurve(privateKey_, option_, publicRecord.curve);
    *privateKey.getPrivateKey() = *privateRecord;
    // The record was filled directly through its pointer, so the structure that gets encoded has
    // to be rebuilt from it. A domain form that cannot be written, such as `kImplicitDomain`,
    // throws here, before the stored keys are touched.
    privateKey.fromRaw();
    ECDSAPublicKey publicKey = onCurve(publicKey_, option_, publicRecord.curve);
    publicKey.setRawECDSAPublicKey(&publicRecord);
    privateKey_ = privateKey;
    publicKey_ = publicKey;
}

bool ECDSAKeyPairGenerator::validateKeyPair(PrivateKey* privateKey, PublicKey* publicKey) {
    if (privateKey == nullptr || publicKey == nullptr) {
        kLog.debug("입력한 비밀키 혹은 공개키가 NULL입니다. : return false"_ko);
        return false;
    }
    ECDSASignature engine;
    const bool valid = signsAndVerifies(engine, privateKey, publicKey, "ECDSA Cross Test");
    if (!valid) {
        kLog.debug("키쌍이 유효하지 않습니다. return false"_ko);
    }
    return valid;
}

int ECDSAKeyPairGenerator::CompressionUtilforECC(const _PointEC* point, const _KCurveEC* curve) {
    return point != nullptr && curve != nullptr ? compressionBit(*point, *curve) : -1;
}

void ECDSAKeyPairGenerator::configure(EC_FIELD_MODE field, EC_FIELD_MODE fieldOfCurve, int curve,
                                      EC_DOMAIN_MODE domainChoice,
                                      EC_DATA_CONVERSION_MODE conversion) {
    option_.setFieldMode(field);
    option_.setECDomainChoice(domainChoice);
    // The curve is looked up in the overload's own field, whatever `field` says. A curve without
    // an identifier throws here, before the keys receive the option.
    option_.setFieldSize(requireCurve(kLog, findCurve(fieldOfCurve, curve)).fieldSize);
    option_.setDataConversionMode(conversion);
    option_.setCurveOID(curve);
    setECOptionToKey();
}
