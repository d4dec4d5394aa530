// Elliptic-curve keys. Each holds its ASN.1 structure, which is what it encodes, and the record of
// the cryptographic module, which is what signs and verifies. `toRaw` makes the record from the
// structure and `fromRaw` the structure from the record, in the forms that the key's option names.
// A curve or point that cannot be used is `PKIException` 2005, and leaves the key as it was.
#pragma once

#include <optional>

#include "cryptomodule/api/records.h"
#include "pkitoolkit/src/asn1/modules/pkcs8.h"
#include "pkitoolkit/src/crypto/ecdsa_option.h"
#include "pkitoolkit/src/crypto/private_key.h"
#include "pkitoolkit/src/crypto/public_key.h"
#include "pkitoolkit/src/util/wiped.h"

class PKI_API ECDSAPublicKey : public PublicKey {
public:
    ECDSAPublicKey();

    const char* getAlgorithm() const override { return "ECDSAPublicKey"; }
    const char* toString() override;

    void decode(const ByteArray& der) override;
    void setSubjectPublicKeyInfo(const QMPKI::SubjectPublicKeyInfo* info) override;
    // The whole SubjectPublicKeyInfo, as `encode` gives it.
    void getSubjectPublicKey(ByteArray* out) const;

    // The DER of the parameters, and the bare point.
    void getECDomainAndPubKeyString(ByteArray* domainOut, ByteArray* pointOut) const;
    // Takes the point inside an OCTET STRING, as a PKCS #11 token stores it.
    void setECDomainAndPubKeyString(const ByteArray* domain, const ByteArray* point);

    // Null until the key is decoded or given one, of which it keeps a copy.
    ECDSAOption* getECOption() { return option_ ? &*option_ : nullptr; }
    void setECOption(const ECDSAOption* option);

    _KeyECDSAPub* getRawECDSAPublicKey() { return &record_; }
    void setRawECDSAPublicKey(const _KeyECDSAPub* record);
    void toRaw();
    void fromRaw();

private:
    _KeyECDSAPub record_{};
    std::optional<ECDSAOption> option_;
};

class PKI_API ECDSAPrivateKey : public PrivateKey {
public:
    ECDSAPrivateKey();

    const char* getAlgorithm() const override { return "ECDSAPrivateKey"; }
    const char* toString() override;

    using PrivateKey::decode;
    void decode(const ByteArray& der) override;
    // A random value that was set later only reaches the structure through `fromRaw`.
    void encode(ByteArray* out) const override;
    void getPrivateKeyInfo(ByteArray* out) const;

    // The DER of the parameters, and the DER of the ECPrivateKey.
    void getECDomainAndPrvKeyString(ByteArray* domainOut, ByteArray* keyOut) const;
    void setECDomainAndPrvKeyString(const ByteArray* domain, const ByteArray* key);
    // The private value.
    void getPrivateKeyString(ByteArray* out) const;

    // Null until the key is decoded or given one, of which it keeps a copy.
    ECDSAOption* getECOption() { return option_ ? &*option_ : nullptr; }
    void setECOption(const ECDSAOption* option);

    _KeyECDSAPrv* getPrivateKey() { return record_.get(); }
    void toRaw();
    void fromRaw();

private:
    void setInfo(const QMPKI::ASN1PrivateKeyInfo& info);

    pkitoolkit::Wiped<_KeyECDSAPrv> record_;
    QMPKI::ASN1PrivateKeyInfo info_;
    std::optional<ECDSAOption> option_;
};
