// A decoded certificate or authority revocation list (RFC 5280, section 5). Texts belong to the
// object, which serves one thread.
#pragma once

#include <memory>
#include <string>

#include "pkitoolkit/src/asn1/modules/fwd.h"
#include "pkitoolkit/src/export.h"
#include "pkitoolkit/src/log/log_util.h"
#include "pkitoolkit/src/util/byte_array.h"

class X509CRL_Impl;

namespace QMPKI {
class DateTime;
class X509Certificate;
}  // namespace QMPKI

// An entry's reason code is stored as it is, though from 7 on these names are not CRLReason's.
enum CRL_REASON_FLAGS : int {
    kReasonUnspecified,
    kReasonKeyCompromise,
    kReasonCaCompromise,
    kReasonAffiliationChanged,
    kReasonSuperseded,
    kReasonCessationOfOperation,
    kReasonCertificateHold,
    kReasonPrivilegeWithdrawn,
    kReasonAaCompromise,
};

class PKI_API X509CRL : public LogUtil {
public:
    X509CRL();
    X509CRL(const X509CRL&) = delete;
    X509CRL& operator=(const X509CRL&) = delete;
    ~X509CRL() override;

    // Bad bytes are `ASN1DecodingException` 2001, and leave the list as it was.
    void decode(const ByteArray& der);
    void decodeFile(const char* path);

    const char* getIssuer() const;
    void getThisUpdate(QMPKI::DateTime* time) const;
    // Without a nextUpdate `time` stays as it was.
    void getNextUpdate(QMPKI::DateTime* time) const;
    // In dotted notation.
    const char* getSignatureAlgorithm() const;
    // As stored: 1 for a version 2 list, -1 without the field.
    int getVersion() const;

    // `out` receives the extension's whole value, or nothing; the result says whether it is
    // critical. A list without extensions is `KCertificateValidationException` 3019.
    bool getAuthorityKeyIdentifier(ByteArray* out) const;
    bool getCRLNumber(ByteArray* out) const;
    bool getIssuingDistributionPoint(ByteArray* out) const;
    // The first extension of that dotted identifier, until the next decoding; or null.
    const QMPKI::Extension* getExtension(const char* id) const;
    // The signed part as decoded, until the next decoding.
    const QMPKI::TBSCertList& getTBSCertList() const;

    // `serial` is hexadecimal. `when` and `reason` may be null; an entry without a reason code
    // leaves `reason` as it was. False does not say that the list is about that certificate:
    // `X509Certificate::validateCRL` checks that too.
    [[nodiscard]] bool isRevoked(const char* serial, QMPKI::DateTime* when,
                                 CRL_REASON_FLAGS* reason) const;
    // The same for a certificate whose issuer has the DN text `issuerDn`, in a list that is known
    // to be that issuer's: an entry is about the CA that it or an earlier entry names in
    // certificateIssuer, else about the list's issuer (RFC 5280, 5.3.3).
    [[nodiscard]] bool isRevoked(const char* serial, const std::string& issuerDn,
                                 QMPKI::DateTime* when, CRL_REASON_FLAGS* reason) const;
    // "unknown" outside the enumeration.
    static const char* getReasonString(int reason);

    // With the issuer's RSA key, over the bytes as they were received.
    [[nodiscard]] bool verifySignature(const QMPKI::X509Certificate* issuer) const;
    [[nodiscard]] bool verifySignature(const ByteArray& issuerCertificate) const;

private:
    std::unique_ptr<X509CRL_Impl> impl_;
};
