// The base of the objects that read and build X.509 extensions. Each owns its value, its record and
// the CP949 texts that it returns, which last until the next call that writes them. Copies are
// independent. A value that cannot be encoded is `ASN1EncodingException` 2002.
#pragma once

#include <string>

#include "pkitoolkit/src/asn1/modules/x509_extensions.h"
#include "pkitoolkit/src/asn1/runtime/control.h"
#include "pkitoolkit/src/export.h"
#include "pkitoolkit/src/log/log_util.h"
#include "pkitoolkit/src/util/byte_array.h"

namespace pkitoolkit::extension_id {

inline constexpr char kSubjectKeyIdentifier[] = "2.5.29.14";
inline constexpr char kKeyUsage[] = "2.5.29.15";
inline constexpr char kSubjectAltName[] = "2.5.29.17";
inline constexpr char kIssuerAltName[] = "2.5.29.18";
inline constexpr char kBasicConstraints[] = "2.5.29.19";
inline constexpr char kCrlNumber[] = "2.5.29.20";
inline constexpr char kReasonCode[] = "2.5.29.21";
inline constexpr char kHoldInstructionCode[] = "2.5.29.23";
inline constexpr char kInvalidityDate[] = "2.5.29.24";
inline constexpr char kDeltaCrlIndicator[] = "2.5.29.27";
inline constexpr char kIssuingDistributionPoint[] = "2.5.29.28";
inline constexpr char kCertificateIssuer[] = "2.5.29.29";
inline constexpr char kCrlDistributionPoints[] = "2.5.29.31";
inline constexpr char kCertificatePolicies[] = "2.5.29.32";
inline constexpr char kAuthorityKeyIdentifier[] = "2.5.29.35";
inline constexpr char kFreshestCrl[] = "2.5.29.46";
inline constexpr char kPolicyConstraints[] = "2.5.29.36";
inline constexpr char kExtendedKeyUsage[] = "2.5.29.37";
inline constexpr char kAuthorityInfoAccess[] = "1.3.6.1.5.5.7.1.1";

}  // namespace pkitoolkit::extension_id

namespace pkitoolkit {

// The first extension of that identifier; null when there is none, or no list.
PKI_API const QMPKI::Extension* findExtension(const QMPKI::Extensions* extensions,
                                              const OssEncOID& id);

}  // namespace pkitoolkit

class PKI_API BasicExtension : public LogUtil {
public:
    BasicExtension();

    // The record, which a subclass first fills from its value.
    virtual QMPKI::Extension* toExtension() { return &record_; }

    bool isCritical() const { return record_.critical_or_default() != 0; }
    void setCritical(bool critical) { record_.set_critical(critical ? 1 : 0); }
    const char* getExtensionOID();
    void setExtensionOID(const char* dotted) { record_.set_extnID(dotted); }
    void getExtensionValue(ByteArray* out) const;
    void setExtensionValue(const ByteArray& value) { record_.set_extnValue(value.view()); }
    QMPKI::PKIX1Explicit88_Control* getOssControl() { return &control_; }

protected:
    // `className` must outlive the object.
    BasicExtension(const char* className, bool critical);

    template <class Pdu>
    QMPKI::Extension* fillRecord(const char* id, const typename Pdu::Value& value) {
        Pdu pdu;
        pdu.set_data(value);
        return fillRecord(id, pdu);
    }

private:
    QMPKI::Extension* fillRecord(const char* id, const PDU& pdu);

    const char* className_;
    QMPKI::PKIX1Explicit88_Control control_;
    QMPKI::Extension record_;
    std::string oidText_;
};
