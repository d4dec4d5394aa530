// An X.509 version 3 certificate (RFC 5280): decoded, inspected, validated, or built and signed.
//
// Texts are CP949. What a getter returns by pointer belongs to the object; even the const getters
// write into it, so one object serves one thread. Setters change the value only: the extension
// objects and the validity period stay those of the last decoding, and nothing is signed anew.
#pragma once

#include <memory>

#include "pkitoolkit/src/asn1/modules/x509.h"
#include "pkitoolkit/src/export.h"
#include "pkitoolkit/src/log/log_util.h"
#include "pkitoolkit/src/util/algorithm_info.h"
#include "pkitoolkit/src/util/byte_array.h"

class AuthorityInfoAccess;
class AuthorityKeyId;
class CertificatePolicy;
class CRLDistributionPoint;
class PKIPolicyConstraints;
class PKISubjectAltName;
class PrivateKey;
class PublicKey;
class QString;
class SubjectKeyIdentifier;
class X509Cert_Impl;
class X509CRL;

enum CertType : int { kSigningCert = 1, kKeyManagementCert = 2 };

// Positions in the flags of `getKeyUsage` and `setKeyUsage`.
enum KeyUsageFlag : int {
    kDigitalSignature,
    kNonRepudiation,
    kKeyEncipherment,
    kDataEncipherment,
    kKeyAgreement,
    kKeyCertSign,
    kCrlSign,
    kEncipherOnly,
    kDecipherOnly,
    kKeyUsageFlagCount,
};

// What the `int` of an extension look-up says.
enum ExtensionState : int { kExtensionAbsent = -1, kExtensionNotCritical, kExtensionCritical };

namespace QMPKI {

class DateTime;

class PKI_API X509Certificate : public LogUtil {
public:
    X509Certificate();
    // Decodes what `other` encodes. No copy takes the signer key.
    explicit X509Certificate(const X509Certificate* other);
    X509Certificate(const X509Certificate& other);
    X509Certificate& operator=(const X509Certificate& other);
    ~X509Certificate() override;

    // Bad bytes are `ASN1DecodingException` 2001, a certificate without extensions is
    // `NullPointerException` 3002. A given `key` receives the subject's public key.
    void decode(const ByteArray& der, PublicKey* key = nullptr);
    void decodeFile(const char* path);
    void decodeFile(const QString& path);
    // The first copies `value`, the second takes it over.
    void decode(const Certificate* value);
    void setCertificate(Certificate* value);

    // A decoded certificate encodes to the bytes it came as, until its value is changed.
    void getEncoded(ByteArray* out) const;
    void getTBS(ByteArray* out) const;
    // Also checks the mandatory fields (1009), and signs while there is no signature.
    void encode(ByteArray* out);
    // Creates missing folders.
    void encodeFile(const char* path, bool overwrite);
    void encodeFile(const QString& path, bool overwrite);
    void getSubjectDNEncoded(ByteArray* out) const;
    void getIssuerNameEncoded(ByteArray* out) const;
    void getSerialNumberEncoded(ByteArray* out) const;
    // The Base64 text is one line.
    void toPEMCert(ByteArray* out) const;

    Certificate* getRawCertificate() const;
    // 3 for a version 3 certificate.
    int getVersion() const;
    // "0x" and the content octets in lower case, a leading zero byte included.
    const char* getSerialNumber() const;
    OssHugeInt getSerialNumberToHugeInt() const;
    // In the form of `PKIName::parseName`.
    const char* getIssuerName() const;
    const char* getSubjectDN() const;
    Name getIssuerNameToPKIName() const;
    // "yyyy-MM-dd HH:mm:ss" in local time.
    const char* getNotBefore() const;
    const char* getNotAfter() const;
    void getSignature(ByteArray* out) const;
    // An algorithm that the toolkit's table lacks is `NoSuchAlgorithmException` 2005 in these
    // three.
    const char* getSignatureAlgorithm() const;
    const char* getSignatureAlgorithmOIDstr() const;
    OssEncOID getHashAlgorithmOID() const;
    OssEncOID getSignatureAlgorithmOID() const;
    void getSignatureAlgorithm(AlgorithmIdentifier* out) const;
    // A key that is neither RSA nor ECDSA leaves `key` as it was; one of the other kind is its
    // error.
    void getSubjectPublicKey(PublicKey* key) const;
    // The SubjectPublicKeyInfo of an RSA key.
    void getSubjectPublicKey(ByteArray* out) const;

    // Nine flags by `KeyUsageFlag`; `critical` receives an `ExtensionState`.
    bool* getKeyUsage(int* critical) const;
    const char* getKeyUsageString() const;
    // Without a key usage, `KCertificateValidationException` 3007.
    CertType getCertType() const;
    // Returns an `ExtensionState`, and writes nothing when the extension is absent.
    int getBasicConstraints(bool* cA, int* pathLen) const;

    // Null when the extension is absent. The classes are in extensions/.
    AuthorityKeyId* getAuthorityKeyId() const;
    AuthorityInfoAccess* getAuthorityInfoAccess() const;
    SubjectKeyIdentifier* getSubjectKeyID() const;
    CertificatePolicy* getCertificatePolicies() const;
    PKIPolicyConstraints* getPolicyConstraints() const;
    CRLDistributionPoint* getCRLDistributionPoint() const;
    PKISubjectAltName* getPKISubjectAltName() const;
    const char* getRealName() const;
    int getCRLDistributionPointCount() const;
    // Whether the identity number and the key's random value are the subject's.
    [[nodiscard]] bool verifySSN(const ByteArray& random, const char* idn) const;

    // The stored number: 2 makes a version 3 certificate.
    void setVersion(int version);
    void setSerialNumber(const char* hex);
    // In the form of `Util::createName`.
    void setIssuerName(const char* dn);
    void setSubjectDN(const char* dn);
    void setNotBefore(const DateTime& time);
    void setNotAfter(const DateTime& time);
    void setSubjectPublicKey(PublicKey* key);
    void setSignatureAlgorithm(AlgorithmType type);
    void setSignature(const ByteArray& signature);
    // Reads eight flags: decipherOnly is not written.
    void setKeyUsage(const bool* flags, int critical);
    // Puts a copy in front of the other extensions.
    void addExtension(const Extension* extension);
    void clearExtension();
    // Changes what `getAuthorityKeyId` returns, not the value.
    void setAuthorityKeyId(const AuthorityKeyId* id);
    // The key stays the caller's, and must live until `encode`.
    void setSignerKey(PrivateKey* key) { signerKey_ = key; }
    // Only takes the issuer name from `signer`.
    void setSignerCert(const X509Certificate* signer);

    // These three only log a warning.
    void getIssuerKeyID(ByteArray* out) const;
    void setIssuerKeyID(const ByteArray& id);
    void fromPEMCert(const ByteArray& pem);

    [[nodiscard]] bool verifySignature(PublicKey* key) const;
    // With the RSA key of `ca`.
    [[nodiscard]] bool verifySignature(const X509Certificate* ca) const;
    // Issued by its own name and RSA key, with basic constraints whatever they say.
    [[nodiscard]] bool isSelfSignedCA() const;

    // Each validation returns true or throws the code of the first check that fails (codes.h).

    // Issuer, validity, key usage, ARL, CRL and policies.
    bool validate() const;
    bool validateEx() const { return validate(); }
    // Without the revocation lists.
    bool fastValidate() const;
    // That a CA of `CAList` signed this certificate. The CA itself is trusted, not validated.
    bool validateChain() const;
    bool validateValidity() const;
    bool validatePolicies() const;
    bool validateCRL() const { return validateViaCRL(false); }
    bool validateARL() const { return validateViaCRL(true); }

    // The list that covers this certificate, or with `arl` its issuer, from the cache or the
    // directory. It is not verified. Without `crl` the directory is always asked.
    void fetchCRL(X509CRL* crl, ByteArray* out, const char* cacheFolder, bool arl) const;
    void fetchCRL(X509CRL* crl, ByteArray* out, bool arl) const;

private:
    TBSCertificate& tbs() const;
    void sign();
    bool validateViaCRL(bool arl) const;

    PrivateKey* signerKey_ = nullptr;
    std::unique_ptr<X509Cert_Impl> impl_;
};

}  // namespace QMPKI
