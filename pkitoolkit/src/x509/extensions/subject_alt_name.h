// The subject alternative name, and the national identity check that it carries (KCAC.TS.SIVID): a
// certificate holds a double digest of its owner's identity number and a secret random value, which
// is kept with the private key.
#pragma once

#include <optional>

#include "pkitoolkit/src/asn1/modules/identity.h"
#include "pkitoolkit/src/util/algorithm_info.h"
#include "pkitoolkit/src/x509/extensions/basic_extension.h"

class QString;
class RSAPublicKey;

class PKI_API PKISubjectAltName : public BasicExtension {
public:
    explicit PKISubjectAltName(bool critical);

    // Copies the names, and reads the first identity data among them.
    void set(const QMPKI::GeneralNames* names);
    QMPKI::GeneralNames* getSubjectAltName() { return names_ ? &*names_ : nullptr; }
    // Appends the DER of the names.
    void getSubjectAltName(ByteArray& out) const;
    // The value of one entry, whose class `type` (a `GeneralName_en`) tells: an AnotherName, an
    // OssString or a Name. Null outside the list and for the other kinds.
    void* getGeneralName(QString* text, int index, int* type);
    QMPKI::IdentifyData* getIdentifyData() { return identity_ ? &*identity_ : nullptr; }
    // Null when there is none.
    const char* getRealName() const { return realName_.empty() ? nullptr : realName_.c_str(); }

    // Both throw `NullPointerException` 3006 without identity data that has a userInfo.
    [[nodiscard]] bool verifyIDN(const ByteArray& random, const char* idn) const;
    void getHashedIDN(ByteArray* hash, ByteArray* hashAlgorithm);

    // What the three `make…` operations build from.
    void setRealName(const char* name) { realName_ = name != nullptr ? name : ""; }
    void setRandom(const ByteArray& random) { random_ = platform::toSecret(random); }
    void setSsn(const ByteArray& idn) { idn_ = platform::toSecret(idn); }
    void setSsn(const char* idn) { setSsn(ByteArray(idn)); }

    // `algorithm` names a digest or an RSA signature algorithm; any other is `PKIException` 2005.
    void makeVID(QMPKI::VID* vid, const char* algorithm) const;
    // Encrypted with `key`, which is that of the certificate `certID`. The caller deletes it.
    [[nodiscard]] QMPKI::EncryptedVID* makeEncryptedVID(
        const QMPKI::VID* vid, const RSAPublicKey* key, const char* algorithm,
        const QMPKI::IssuerAndSerialNumber* certID) const;
    // Replaces the names by new identity data: a VID, or with `kiec` a hashed identity number.
    // `type` is a digest. A given `out` receives the DER of the names.
    void makeIdentifyData(bool kiec, ByteArray* out, AlgorithmType type);

    void clear();
    // Null without names.
    QMPKI::Extension* toExtension() override;

private:
    const asn1::List<QMPKI::AttributeTypeAndValue>& userInfo() const;
    QMPKI::AttributeTypeAndValue makeUserAttribute(bool kiec, AlgorithmType type) const;

    std::optional<QMPKI::GeneralNames> names_;
    std::optional<QMPKI::IdentifyData> identity_;
    platform::SecretBytes random_;
    platform::SecretBytes idn_;
    std::string realName_;
};
