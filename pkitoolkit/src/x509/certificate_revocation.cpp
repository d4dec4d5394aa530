// Checking a certificate against its issuer's CRL, and that issuer against its root's ARL.
#include "pkitoolkit/src/toolkit_main.h"
#include "pkitoolkit/src/util/date_time.h"
#include "pkitoolkit/src/util/guards.h"
#include "pkitoolkit/src/x509/ca_list.h"
#include "pkitoolkit/src/x509/codes.h"
#include "pkitoolkit/src/x509/crl.h"
#include "pkitoolkit/src/x509/crl_scope.h"
#include "pkitoolkit/src/x509/crl_source.h"
#include "pkitoolkit/src/x509/extensions/distribution_points.h"
#include "platform/code_page.h"

using namespace pkitoolkit;

namespace QMPKI {
namespace {

constinit const Logger kLog{"X509Certificate"};

using Refusal = KCertificateValidationException;

// Which list answers for which serial number. It is copied out of the CA list, so that the lock is
// not held while the directory is asked.
struct Enquiry {
    // From the distribution points of the certificate that is looked up, which may be the issuer
    // rather than the certificate being validated.
    std::string url;
    CrlSource::Attribute attribute;
    std::string serial;
    std::string issuerDn;  // Of the certificate that is looked up.
    CrlScope scope;
};

// The first name of the last point that has one; empty when none has.
std::string listUrlOf(const X509Certificate& certificate) {
    ByteArray url;
    // The count is 0 when the extension is absent, so its null pointer is never followed. With
    // points named A and B and a third without a name, B is the result.
    for (int index = 0; index < certificate.getCRLDistributionPointCount(); ++index) {
        auto* point = certificate.getCRLDistributionPoint()->getDistributionPoint(index);
        if (const PKIGeneralName* name = point->getDistributionPoint_FullName(0)) {
            name->getGeneralName(&url);
        }
    }
    return std::string(url.text());
}

Enquiry enquiryFor(const X509Certificate& certificate, const X509Certificate& issuer, bool arl) {
    // An issuer whose own subject and issuer names are equal counts as a root. This compares names
    // only; no signature is involved.
    const bool issuerIsRoot = std::string_view(issuer.getSubjectDN()) == issuer.getIssuerName();
    // What a root issues is looked up in its ARL, even when the caller asked for the CRL.
    const auto attribute =
        arl || issuerIsRoot ? CrlSource::Attribute::Arl : CrlSource::Attribute::Crl;
    const auto about = [&](const X509Certificate& listed, CrlScope::Question question) {
        return Enquiry{listUrlOf(listed),
                       attribute,
                       listed.getSerialNumber(),
                       listed.getIssuerName(),
                       {listed, question}};
    };
    // For a certificate under an intermediate CA, the ARL question concerns that CA, so its serial
    // number, issuer and distribution points are used. For one directly under a root the
    // certificate itself is looked up, since the root has no issuer above it to ask.
    if (arl && !issuerIsRoot) {
        return about(issuer, CrlScope::Question::IssuerInArl);
    }
    return about(certificate, arl ? CrlScope::Question::Arl : CrlScope::Question::OwnList);
}

Enquiry prepareEnquiry(const X509Certificate& certificate, bool arl, Site site = Site::current()) {
    // `issuer` points into the CA list, so the lock must last until `enquiryFor` has copied what
    // is needed. It is released on return, before anything is fetched.
    const ToolkitLock lock(kLog, site);
    const auto lookUp = [&]() -> std::optional<Enquiry> {
        const X509Certificate* issuer = CAList::getIssuerCert(&certificate);
        return issuer != nullptr ? std::optional(enquiryFor(certificate, *issuer, arl))
                                 : std::nullopt;
    };
    const std::optional<Enquiry> enquiry = withPlainFailure(kLog, lookUp, site);
    // An unknown issuer comes back as an empty optional and is raised here, outside
    // `withPlainFailure`, with a code of its own.
    if (!enquiry) {
        kLog.fail<Refusal>(
            {kCaInfoMissing, site},
            "해당 IssuerName('%s')으로 발급자의 정보를 확인하는데 실패하였습니다."_ko,
            certificate.getIssuerName());
    }
    // A separate exception type, so that callers can tell a missing address from a refusal. With
    // `arl` it may be the issuer's distribution points that are missing.
    if (enquiry->url.empty()) {
        kLog.fail<CRLDPNotExistException>({kDistributionPointMissing, site},
                                          "인증서에 CRLDP 필드가 없습니다."_ko);
    }
    return *enquiry;
}

bool isInScope(const X509CRL& list, const CrlScope& scope, Site site) {
    // Null means that the list covers the question; otherwise the text says why it does not, and
    // goes to the log only.
    const char* objection = scope.objectionTo(list);
    if (objection != nullptr) {
        kLog.error(objection, site);
    }
    return objection == nullptr;
}

// A key usage without cRLSign makes the signature worthless for a list (RFC 5280, 4.2.1.3).
bool maySignLists(const X509Certificate& signer, Site site) {
    int state = kExtensionAbsent;
    const bool* usage = signer.getKeyUsage(&state);
    // An absent key usage restricts nothing, so the signer is accepted. A present one must have
    // cRLSign set.
    const bool allowed = state == kExtensionAbsent || usage == nullptr || usage[kCrlSign];
    if (!allowed) {
        kLog.error("the signer may not sign lists", site);
    }
    return allowed;
}

// Another list of the same signer is as good as a forged one. Either leaves the cache, where it
// would stay until its own nextUpdate.
void requireGenuine(const X509CRL& list, const CrlSource& source, const CrlScope& scope,
                    const X509Certificate& certificate, bool arl, Site site = Site::current()) {
    // Taken anew, because the lock of `prepareEnquiry` was released before the list was fetched.
    // It protects `signer`, which belongs to the CA list, until the checks are done.
    const ToolkitLock lock(kLog, site);
    const char* issuerDn = certificate.getIssuerName();
    const X509Certificate* signer =
        arl ? CAList::getRootCACertificate(issuerDn) : CAList::getIssuerCert(issuerDn);
    // Raised outside the `try`, so the cached list stays: not knowing the signer says nothing
    // against the list.
    if (signer == nullptr) {
        kLog.fail<Refusal>(
            {kCaInfoMissing, site},
            "인증서 검증 중 인증서 발급자의 정보를 찾을수가 없습니다. 발급자('%s')"_ko, issuerDn);
    }
    try {
        const auto verify = [&] {
            // The signature comes first, so the signer's key usage and the list's scope are judged
            // only for a list that this signer did sign.
            return list.verifySignature(signer) && maySignLists(*signer, site) &&
                   isInScope(list, scope, site);
        };
        // A wrong scope or a signer without cRLSign ends in the same code as a bad signature; the
        // log line written before tells them apart.
        if (!withPlainFailure(kLog, verify, site)) {
            kLog.fail<Refusal>({kCrlSignatureInvalid, site},
                               "CRL의 서명 검증에 실패하였습니다.발급자('%s'). 주체이름('%s')"_ko,
                               issuerDn, certificate.getSubjectDN());
        }
    } catch (const PKIException&) {
        // Also reached when the verification itself throws. The rethrow below keeps the original
        // type and code.
        source.discardCached();
        throw;
    }
}

// A list without a nextUpdate counts as expired.
void requireCurrent(const X509CRL& list, bool arl, Site site = Site::current()) {
    DateTime nextUpdate;
    DateTime now;
    list.getNextUpdate(&nextUpdate);
    now.getCurrentTime();
    // A list whose nextUpdate is exactly now still passes.
    if (nextUpdate < now) {
        const char* kind = arl ? "ARL" : "CRL";
        kLog.fail<Refusal>(
            {kCrlExpired, site},
            "%s 검증에 실패하였습니다. %s의 유효기간(%s)이 만료되었습니다. 현재시간(%s)"_ko, kind,
            kind, nextUpdate.toString(true), now.toString(true));
    }
}

void requireNotListed(const X509CRL& list, const Enquiry& enquiry, bool arl,
                      Site site = Site::current()) {
    // Taken from the enquiry and not from the validated certificate, because an ARL check may be
    // about the issuer. The issuer name goes along, as serial numbers are unique only within one
    // issuer.
    const std::string& serial = enquiry.serial;
    DateTime when;
    CRL_REASON_FLAGS reason = kReasonUnspecified;
    if (list.isRevoked(serial.c_str(), enquiry.issuerDn, &when, &reason)) {
        const std::string& what = arl ? "인증기관 인증서"_ko : "인증서"_ko;
        kLog.fail<Refusal>({kCertificateRevoked, site},
                           "%s 검증에 실패하였습니다. 폐지된 %s입니다. "
                           "시리얼(%s), 폐지시간(%s), 폐지사유(%s:%d)"_ko,
                           what, what, serial, when.toString(true),
                           X509CRL::getReasonString(reason), reason);
    }
}

}  // namespace

void X509Certificate::fetchCRL(X509CRL* crl, ByteArray* out, const char* cacheFolder,
                               bool arl) const {
    const Enquiry enquiry = prepareEnquiry(*this, arl);
    // `fetch` needs somewhere to write the encoding, so a caller that passes no `out` gets this
    // throwaway buffer.
    ByteArray unwanted;
    CrlSource(enquiry.url, enquiry.attribute, cacheFolder)
        .fetch(crl, out != nullptr ? *out : unwanted);
}

void X509Certificate::fetchCRL(X509CRL* crl, ByteArray* out, bool arl) const {
    fetchCRL(crl, out, PKIToolKitMain::getCacheDir(), arl);
}

bool X509Certificate::validateViaCRL(bool arl) const {
    // Throws before anything is fetched when the issuer is unknown or no address is found.
    const Enquiry enquiry = prepareEnquiry(*this, arl);
    // Outlives the fetch because `requireGenuine` uses it to drop a rejected list from the cache.
    const CrlSource source(enquiry.url, enquiry.attribute, PKIToolKitMain::getCacheDir());
    X509CRL list;
    ByteArray der;
    source.fetch(&list, der);
    // The order matters: the dates and entries of a list mean something only once its signature
    // and scope are established, and a missing entry proves nothing in an expired list.
    requireGenuine(list, source, enquiry.scope, *this, arl);
    requireCurrent(list, arl);
    requireNotListed(list, enquiry, arl);
    return true;
}

}  // namespace QMPKI
