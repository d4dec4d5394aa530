// Generates elliptic-curve key pairs. It is not in the factory. The curve is always the one that
// the generator's own option names; the keys take the forms of their encoding from the option as it
// was at the last `initialize` or `setECOptionToKey`.
#pragma once

#include "pkitoolkit/src/crypto/ecdsa_keys.h"
#include "pkitoolkit/src/crypto/key_pair_generator.h"

class PKI_API ECDSAKeyPairGenerator final : public KeyPairGenerator {
public:
    ECDSAKeyPairGenerator() : KeyPairGenerator("ECDSAKeyPairGenerator", 0) {}

    KeyPairGenerator* clone() const override { return new ECDSAKeyPairGenerator; }

    // A curve without an identifier is `PKIException` 2005. `field`, not the overload, decides
    // which of the option's two curves is used.
    using KeyPairGenerator::initialize;
    void initialize(EC_FIELD_MODE field, _ECCF2mCurveMode curve, EC_DOMAIN_MODE domainChoice,
                    EC_DATA_CONVERSION_MODE conversion) override;
    void initialize(EC_FIELD_MODE field, _ECCFpCurveMode curve, EC_DOMAIN_MODE domainChoice,
                    EC_DATA_CONVERSION_MODE conversion) override;

    void setFieldMode(EC_FIELD_MODE mode) { option_.setFieldMode(mode); }
    EC_FIELD_MODE getFieldMode() const { return option_.getFieldMode(); }
    void setPrimeCurveName(_ECCFpCurveMode curve) { option_.setPrimeCurveName(curve); }
    _ECCFpCurveMode getPrimeCurveName() const { return option_.getPrimeCurveName(); }
    void setBinaryCurveName(_ECCF2mCurveMode curve) { option_.setBinaryCurveName(curve); }
    _ECCF2mCurveMode getBinaryCurveName() const { return option_.getBinaryCurveName(); }
    void setFieldSize(int bits) { option_.setFieldSize(bits); }
    int getFieldSize() const { return option_.getFieldSize(); }
    void setECDomainChoice(EC_DOMAIN_MODE choice) { option_.setECDomainChoice(choice); }
    EC_DOMAIN_MODE getECDomainChoice() const { return option_.getECDomainChoice(); }
    void setDataConversionMode(EC_DATA_CONVERSION_MODE mode) {
        option_.setDataConversionMode(mode);
    }
    EC_DATA_CONVERSION_MODE getDataConversionMode() const {
        return option_.getDataConversionMode();
    }
    void setECOptionToKey();

    void generateKeyPair() override;
    ECDSAPrivateKey* getPrivateKey() override { return &privateKey_; }
    ECDSAPublicKey* getPublicKey() override { return &publicKey_; }
    void getPrivateKeyInfo(ByteArray* out) const override { privateKey_.encode(out); }
    void getPublicKeyInfo(ByteArray* out) const { publicKey_.encode(out); }

    // Whether the public key verifies what the private key signs. False for null.
    static bool validateKeyPair(PrivateKey* privateKey, PublicKey* publicKey);
    // The compression bit of SEC 1; -1 for an unknown kind of field.
    static int CompressionUtilforECC(const _PointEC* point, const _KCurveEC* curve);

private:
    void configure(EC_FIELD_MODE field, EC_FIELD_MODE fieldOfCurve, int curve,
                   EC_DOMAIN_MODE domainChoice, EC_DATA_CONVERSION_MODE conversion);

    ECDSAPublicKey publicKey_;
    ECDSAPrivateKey privateKey_;
    ECDSAOption option_;
};
