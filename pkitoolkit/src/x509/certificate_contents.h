// What a `QMPKI::X509Certificate` holds: the value, the bytes that it came as, what was read from
// it when it was installed, and the texts that the getters have handed out.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "pkitoolkit/src/util/date_time.h"
#include "pkitoolkit/src/x509/certificate.h"
#include "pkitoolkit/src/x509/extensions/authority_info_access.h"
#include "pkitoolkit/src/x509/extensions/constraints.h"
#include "pkitoolkit/src/x509/extensions/distribution_points.h"
#include "pkitoolkit/src/x509/extensions/extended_key_usage.h"
#include "pkitoolkit/src/x509/extensions/key_identifiers.h"
#include "pkitoolkit/src/x509/extensions/policies.h"
#include "pkitoolkit/src/x509/extensions/subject_alt_name.h"

class PKI_API X509Cert_Impl : public LogUtil {
public:
    struct Extensions {
        std::optional<AuthorityKeyId> authorityKeyId;
        std::optional<CRLDistributionPoint> distributionPoints;
        std::optional<AuthorityInfoAccess> authorityInfoAccess;
        std::optional<CertificatePolicy> policies;
        std::optional<SubjectKeyIdentifier> subjectKeyId;
        std::optional<PKISubjectAltName> subjectAltName;
        std::optional<PKIBasicConstraints> basicConstraints;
        std::optional<ExtendedKeyUsage> extendedKeyUsage;
        std::optional<PKIPolicyConstraints> policyConstraints;
    };

    X509Cert_Impl();

    // Nothing of the certificate before stays, not even after a failure. `received` is the encoding
    // that `value` was decoded from, if there is one.
    void install(QMPKI::Certificate value, platform::ByteView received = {});
    // Takes `value` over.
    void setCertificate(QMPKI::Certificate* value);

    QMPKI::Certificate& certificate() { return certificate_; }
    QMPKI::TBSCertificate& tbs() { return certificate_.get_tbsCertificate(); }
    Extensions& extensions() { return extensions_; }
    const QMPKI::DateTime& notBefore() const { return notBefore_; }
    const QMPKI::DateTime& notAfter() const { return notAfter_; }
    // Empty once the value is no longer what these bytes said.
    platform::ByteView receivedEncoding() const;

    // Returns an `ExtensionState`. `out` refers to the extension's value.
    int getExtension(OssControl* control, const OssEncOID* oid, EncodedBuffer* out);
    bool* getKeyUsage(int* critical);
    const char* getKeyUsageString();
    const char* getIssuerName();
    const char* getSubjectDN();
    const char* getSerialNumber();
    void setSerialNumber(const char* hex);
    void getSubjectPublicKey(PublicKey* key);
    int getCRLDistributionPointCount() const;
    const char* getNotBefore() const { return notBefore_.toString(true); }
    const char* getNotAfter() const { return notAfter_.toString(true); }

    const char* getSignatureAlgorithm() const { return signatureAlgorithm().name; }
    const char* getSignatureAlgorithmOIDstr() const { return signatureAlgorithm().oid; }
    OssEncOID getSignatureAlgorithmOID() const;
    OssEncOID getHashAlgorithmOID() const;

private:
    const QMPKI::Extension* find(const OssEncOID& id);
    void readExtensions();
    void readKeyIdentifiers();
    void readLocations();
    void readConstraints();
    const pki_algorithm_info& signatureAlgorithm() const;
    [[noreturn]] void failUnknownAlgorithm() const;

    QMPKI::Certificate certificate_;
    platform::Bytes received_;
    QMPKI::Certificate receivedValue_;
    QMPKI::DateTime notBefore_;
    QMPKI::DateTime notAfter_;
    Extensions extensions_;
    std::array<bool, kKeyUsageFlagCount> keyUsage_{};
    std::string keyUsageText_;
    std::string issuerText_;
    std::string subjectText_;
    std::string serialText_;
};
