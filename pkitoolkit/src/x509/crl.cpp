#include "pkitoolkit/src/x509/crl.h"

#include <algorithm>

#include "pkitoolkit/src/util/date_time.h"
#include "pkitoolkit/src/util/der.h"
#include "pkitoolkit/src/util/file_util.h"
#include "pkitoolkit/src/x509/certificate.h"
#include "pkitoolkit/src/x509/codes.h"
#include "pkitoolkit/src/x509/extensions/basic_extension.h"
#include "pkitoolkit/src/x509/held_text.h"
#include "pkitoolkit/src/x509/names.h"
#include "pkitoolkit/src/x509/signed_object.h"
#include "platform/code_page.h"

using namespace pkitoolkit;

namespace {

constinit const Logger kLog{"X509CRL"};

constexpr const char* kReasonNames[] = {
    "unspecified",        "keyCompromise",      "cACompromise",
    "affiliationChanged", "superseded",         "cessationOfOperation",
    "certificateHold",    "privilegeWithdrawn", "aACompromise",
};

// Of the number in the DER of an ENUMERATED.
constexpr size_t kReasonOffset = 2;

// Whether an entry is about the certificate of that hexadecimal serial number.
auto serialMatcher(const char* serial) {
    ByteArray octets;
    octets.fromHexString(serial);
    // A certificate's text shows the content octets, also of a negative number.
    return [positive = OssHugeInt::fromUnsigned(octets),
            asWritten = OssHugeInt(octets.view())](const QMPKI::RevokedCertificate& entry) {
        return entry.get_userCertificate() == positive || entry.get_userCertificate() == asWritten;
    };
}

const QMPKI::RevokedCertificate* findEntry(const QMPKI::RevokedCerts& entries, const char* serial) {
    const auto found = std::ranges::find_if(entries, serialMatcher(serial));
    return found != entries.end() ? &*found : nullptr;
}

// RFC 5280, 5.3.3: an entry is about the CA that it or an earlier entry names in
// certificateIssuer, else about the list's issuer.
const QMPKI::RevokedCertificate* findEntry(const QMPKI::RevokedCerts& entries, const char* serial,
                                           const std::string& issuerDn) {
    const auto matches = serialMatcher(serial);
    bool aboutIssuer = true;
    for (const QMPKI::RevokedCertificate& entry : entries) {
        if (const auto* named =
                findExtension(entry.get_crlEntryExtensions(), extension_id::kCertificateIssuer)) {
            const auto names =
                decodeDer<QMPKI::CertificateIssuer_PDU>(kLog, named->get_extnValue().bytes());
            aboutIssuer = std::ranges::any_of(names, [&](const QMPKI::GeneralName& name) {
                const QMPKI::Name* directoryName = name.get_directoryName();
                return directoryName != nullptr && PKIName::textOf(*directoryName) == issuerDn;
            });
        }
        if (aboutIssuer && matches(entry)) {
            return &entry;
        }
    }
    return nullptr;
}

bool reportEntry(const QMPKI::RevokedCertificate* entry, QMPKI::DateTime* when,
                 CRL_REASON_FLAGS* reason) {
    if (entry == nullptr) {
        return false;
    }
    if (when != nullptr) {
        when->fromASN1Time(&entry->get_revocationDate());
    }
    const auto* code = findExtension(entry->get_crlEntryExtensions(), extension_id::kReasonCode);
    if (reason != nullptr && code != nullptr && code->get_extnValue().length() > kReasonOffset) {
        *reason = static_cast<CRL_REASON_FLAGS>(code->get_extnValue().bytes()[kReasonOffset]);
    }
    return true;
}

}  // namespace

class X509CRL_Impl {
public:
    const QMPKI::TBSCertList& tbs() const { return list.get_tbsCertList(); }

    // Gives the extension's value, or nothing, and returns whether it is critical.
    bool getExtension(const OssEncOID& id, ByteArray* out) const {
        if (tbs().get_crlExtensions() == nullptr) {
            kLog.fail<QMPKI::KCertificateValidationException>(
                kCrlExtensionsMissing, "CRL에 Extension 필드가 없습니다."_ko);
        }
        const QMPKI::Extension* extension = findExtension(tbs().get_crlExtensions(), id);
        if (out != nullptr) {
            out->assign(extension != nullptr ? extension->get_extnValue().bytes()
                                             : platform::ByteView());
        }
        return extension != nullptr && extension->critical_or_default() != 0;
    }

    QMPKI::CertificateList list;
    // As it was received; empty before the first decoding.
    ByteArray signedPart;
    std::string issuerText;
    std::string algorithmText;
};

X509CRL::X509CRL() : LogUtil(kLog), impl_(std::make_unique<X509CRL_Impl>()) {}

X509CRL::~X509CRL() = default;

void X509CRL::decode(const ByteArray& der) {
    impl_->list = decodeDer<QMPKI::CertificateList_PDU>(kLog, der);
    impl_->signedPart.assign(elementsOf(der).at(0));
}

void X509CRL::decodeFile(const char* path) {
    ByteArray der;
    FileUtil::load(path, &der);
    decode(der);
}

const char* X509CRL::getIssuer() const {
    return hold(impl_->issuerText, PKIName::textOf(impl_->tbs().get_issuer()));
}

void X509CRL::getThisUpdate(QMPKI::DateTime* time) const {
    if (time != nullptr) {
        time->fromASN1Time(&impl_->tbs().get_thisUpdate());
    }
}

void X509CRL::getNextUpdate(QMPKI::DateTime* time) const {
    if (time != nullptr) {
        time->fromASN1Time(impl_->tbs().get_nextUpdate());
    }
}

const char* X509CRL::getSignatureAlgorithm() const {
    return hold(impl_->algorithmText,
                impl_->list.get_signatureAlgorithm().get_algorithm().getDotValNotation());
}

int X509CRL::getVersion() const {
    if (const int* version = impl_->tbs().get_version()) {
        return *version;
    }
    kLog.debug("version 값이 0입니다. : return -1"_ko);
    return -1;
}

bool X509CRL::getAuthorityKeyIdentifier(ByteArray* out) const {
    return impl_->getExtension(extension_id::kAuthorityKeyIdentifier, out);
}

bool X509CRL::getCRLNumber(ByteArray* out) const {
    return impl_->getExtension(extension_id::kCrlNumber, out);
}

bool X509CRL::getIssuingDistributionPoint(ByteArray* out) const {
    return impl_->getExtension(extension_id::kIssuingDistributionPoint, out);
}

const QMPKI::Extension* X509CRL::getExtension(const char* id) const {
    return findExtension(impl_->tbs().get_crlExtensions(), id);
}

const QMPKI::TBSCertList& X509CRL::getTBSCertList() const {
    return impl_->tbs();
}

bool X509CRL::isRevoked(const char* serial, QMPKI::DateTime* when, CRL_REASON_FLAGS* reason) const {
    const QMPKI::RevokedCerts* entries = impl_->tbs().get_revokedCertificates();
    if (entries == nullptr) {
        kLog.debug("폐지된 인증서들이 없습니다. : return false"_ko);
        return false;
    }
    return reportEntry(findEntry(*entries, serial), when, reason);
}

bool X509CRL::isRevoked(const char* serial, const std::string& issuerDn, QMPKI::DateTime* when,
                        CRL_REASON_FLAGS* reason) const {
    const QMPKI::RevokedCerts* entries = impl_->tbs().get_revokedCertificates();
    return entries != nullptr && reportEntry(findEntry(*entries, serial, issuerDn), when, reason);
}

const char* X509CRL::getReasonString(int reason) {
    return reason >= 0 && reason < std::ssize(kReasonNames) ? kReasonNames[reason] : "unknown";
}

bool X509CRL::verifySignature(const QMPKI::X509Certificate* issuer) const {
    if (impl_->signedPart.isEmpty()) {
        kLog.fail<QMPKI::NullPointerException>(kNullArgument, "검증할 인증서가 없습니다."_ko);
    }
    if (issuer == nullptr) {
        kLog.fail<QMPKI::InvalidParameterException>(
            kInvalidArgument, "CRL 발급자의 인증서가 설정되어 있지 않습니다."_ko);
    }
    RSAPublicKey key;
    issuer->getSubjectPublicKey(&key);
    return isValidSignature(kLog, impl_->list.get_signatureAlgorithm().get_algorithm(), key,
                            impl_->signedPart, impl_->list.get_signature());
}

bool X509CRL::verifySignature(const ByteArray& issuerCertificate) const {
    QMPKI::X509Certificate issuer;
    issuer.decode(issuerCertificate);
    return verifySignature(&issuer);
}
