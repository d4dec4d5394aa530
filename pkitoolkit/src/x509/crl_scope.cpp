/*
 * Decides whether a revocation list may answer for a certificate, and if not, why. The `CrlScope`
 * constructor gathers the places where the certificate says its lists are published and the kind
 * of certificate in question; `objectionTo` then holds a list against that state and returns the
 * first objection, or null. Names are compared by the place they lead to, so a list published on
 * several servers still matches. The list's signature and dates are not looked at here, so null
 * alone does not make a list valid.
 */
#include "pkitoolkit/src/x509/crl_scope.h"

#include <QStringList>
#include <QUrl>
#include <algorithm>

#include "pkitoolkit/src/util/der.h"
#include "pkitoolkit/src/util/qt_text.h"
#include "pkitoolkit/src/x509/certificate.h"
#include "pkitoolkit/src/x509/crl.h"
#include "pkitoolkit/src/x509/extensions/distribution_points.h"

namespace pkitoolkit {
namespace {

using QMPKI::GeneralName;

constinit const Logger kLog{"X509CRL"};

// A name relative to the list's issuer is appended to that issuer's name (RFC 5280, 4.2.1.13 and
// 5.2.5).
std::vector<GeneralName> fullNameOf(const QMPKI::DistributionPointName* point,
                                    const QMPKI::Name& listIssuer) {
    if (point == nullptr) {
        return {};
    }
    if (const auto* relative = point->get_nameRelativeToCRLIssuer()) {
        // Extends a copy, as the issuer's name itself must not change: C=KR, O=X with the relative
        // part CN=1 gives C=KR, O=X, CN=1.
        QMPKI::Name resolved = listIssuer;
        resolved.get_rdnSequence()->push_back(*relative);
        GeneralName name;
        name.set_directoryName(resolved);
        return {name};
    }
    const QMPKI::GeneralNames* names = point->get_fullName();
    return names != nullptr ? std::vector<GeneralName>(names->begin(), names->end())
                            : std::vector<GeneralName>();
}

const QMPKI::Name* firstDirectoryName(const QMPKI::GeneralNames* names) {
    if (names != nullptr) {
        for (const GeneralName& name : *names) {
            if (const QMPKI::Name* entry = name.get_directoryName()) {
                return entry;
            }
        }
    }
    return nullptr;
}

// RFC 5280, 5.2 and 5.3: a list with a critical extension that is not understood is not used.
bool isUnderstood(const QMPKI::Extensions* extensions, std::initializer_list<const char*> known) {
    return extensions == nullptr ||
           std::ranges::all_of(*extensions, [&](const QMPKI::Extension& extension) {
               // An unknown extension that is not critical does no harm; a single unknown critical
               // one refuses the list.
               return extension.critical_or_default() == 0 ||
                      std::ranges::any_of(
                          known, [&](const char* id) { return extension.get_extnID() == id; });
           });
}

bool isUnderstood(const QMPKI::TBSCertList& list) {
    using namespace extension_id;
    if (!isUnderstood(list.get_crlExtensions(),
                      {kAuthorityKeyIdentifier, kIssuerAltName, kCrlNumber,
                       kIssuingDistributionPoint, kFreshestCrl, kAuthorityInfoAccess})) {
        return false;
    }
    const QMPKI::RevokedCerts* entries = list.get_revokedCertificates();
    // Each entry is checked, not just that of the certificate in question, so one entry with an
    // unknown critical extension rules out the whole list.
    return entries == nullptr ||
           std::ranges::all_of(*entries, [](const QMPKI::RevokedCertificate& entry) {
               return isUnderstood(
                   entry.get_crlEntryExtensions(),
                   {kReasonCode, kHoldInstructionCode, kInvalidityDate, kCertificateIssuer});
           });
}

QUrl urlOf(const GeneralName& name) {
    const OssString* text = name.get_uniformResourceIdentifier();
    // Other kinds of name give an empty URL, whose path and query are empty too, so callers need
    // no check of their own.
    return text != nullptr ? QUrl(toQString(text->text())) : QUrl();
}

// Authorities spell one entry in several ways: case, blanks and the order of the parts vary.
QString comparableDn(const QString& dn) {
    QStringList parts;
    for (const QString& part : dn.toLower().split(u',', Qt::SkipEmptyParts)) {
        // The value is all that follows the first equals sign, so one that contains another stays
        // whole. "CN=dp1, OU=crl" and "ou=CRL,cn=DP1" both end as "cn=dp1,ou=crl".
        parts.append(part.section(u'=', 0, 0).trimmed() + u'=' + part.section(u'=', 1).trimmed());
    }
    parts.sort();
    return parts.join(u',');
}

// The directory entry or the web path, which is the same on every server that publishes the list.
// Empty for a name of another kind.
QString placeOf(const GeneralName& name) {
    if (const QMPKI::Name* entry = name.get_directoryName()) {
        return comparableDn(toQString(PKIName::textOf(*entry)));
    }
    const QUrl url = urlOf(name);
    // Without its leading slash an LDAP path is a plain DN: "/OU=crl,C=KR" becomes "c=kr,ou=crl",
    // which can equal the text of a directory name. Web paths keep their case and their query.
    const QString path = url.path(QUrl::FullyDecoded).mid(1);
    if (url.scheme() == u"ldap") {
        return comparableDn(path);
    }
    return url.hasQuery() ? path + u'?' + url.query() : path;
}

bool samePlace(const GeneralName& first, const GeneralName& second) {
    if (first == second) {
        return true;
    }
    const QString place = placeOf(first);
    // Two names of unsupported kinds both have an empty place; without the first test they would
    // match each other.
    return !place.isEmpty() && place == placeOf(second);
}

bool asksForArl(const GeneralName& name) {
    return urlOf(name).query().startsWith(u"authorityRevocationList", Qt::CaseInsensitive);
}

// A list of some reasons leaves the others open, and no second list is asked (RFC 5280, 6.3.3 d).
bool coversEveryReason(const QMPKI::IssuingDistributionPoint& stated) {
    // Bit 0 of ReasonFlags is unused, so the loop starts at 1. A list with only bits 1 to 5 set
    // fails at bit 6.
    constexpr size_t kKeyCompromise = 1;
    constexpr size_t kAaCompromise = 8;
    const OssBitString* reasons = stated.get_onlySomeReasons();
    if (reasons == nullptr) {
        return true;
    }
    for (size_t bit = kKeyCompromise; bit <= kAaCompromise; ++bit) {
        if (!reasons->bit(bit)) {
            return false;
        }
    }
    return true;
}

}  // namespace

CrlScope::CrlScope(const QMPKI::X509Certificate& certificate, Question question) {
    const QMPKI::Name issuer = certificate.getIssuerNameToPKIName();
    for (int index = 0; index < certificate.getCRLDistributionPointCount(); ++index) {
        const QMPKI::DistributionPoint& point = *certificate.getCRLDistributionPoint()
                                                     ->getDistributionPoint(index)
                                                     ->getDistributionPoint();
        // A relative name is resolved against the list's issuer, which is the certificate's own
        // issuer unless the point names another.
        const QMPKI::Name* listIssuer = firstDirectoryName(point.get_cRLIssuer());
        if (point.get_distributionPoint() != nullptr) {
            std::ranges::move(fullNameOf(point.get_distributionPoint(),
                                         listIssuer != nullptr ? *listIssuer : issuer),
                              std::back_inserter(points_));
        } else if (point.get_cRLIssuer() != nullptr) {
            // RFC 5280, 6.3.3 (b) (2) (ii).
            std::ranges::copy(*point.get_cRLIssuer(), std::back_inserter(points_));
        }
    }
    certificate.getBasicConstraints(&isCa_, nullptr);
    // With `IssuerInArl` the certificate counts as a CA whatever its basic constraints say. The
    // next member builds on this value, so the order matters.
    isCa_ = isCa_ || question == Question::IssuerInArl;
    // Beyond RFC 5280, an end certificate may refer to an ARL in so many words.
    belongsInArl_ = isCa_ || question == Question::Arl || std::ranges::any_of(points_, asksForArl);
}

const char* CrlScope::objectionTo(const X509CRL& list) const {
    // Refused even where the indicator is not marked critical.
    if (list.getExtension(extension_id::kDeltaCrlIndicator) != nullptr) {
        return "the list holds only changes";
    }
    if (!isUnderstood(list.getTBSCertList())) {
        return "the list has a critical extension that is not understood";
    }
    const QMPKI::Extension* extension = list.getExtension(extension_id::kIssuingDistributionPoint);
    // Without this extension the list states no limits, so neither the places nor the kind of
    // certificate are compared.
    if (extension == nullptr) {
        return nullptr;
    }
    // Lenient, since the court's CA writes empty full names.
    const auto stated = decodeDer<QMPKI::IssuingDistributionPoint_PDU>(
        kLog, extension->get_extnValue().bytes(), Coding::Lenient);
    const std::vector<GeneralName> names =
        fullNameOf(stated.get_distributionPoint(), list.getTBSCertList().get_issuer());
    // One common place is enough, and a list that states no name passes. If the certificate gave
    // no places, a list that does state one is refused.
    if (!names.empty() && std::ranges::find_first_of(names, points_, samePlace) == names.end()) {
        return "the list is that of another distribution point";
    }
    // A CA needs a list not limited to user certificates. An end certificate passes with a list
    // not limited to CAs, and also with a CA-only list if it belongs in an ARL.
    const bool coveredAsCa = belongsInArl_ && stated.onlyContainsUserCerts_or_default() == 0;
    const bool coveredAsUser = !isCa_ && stated.onlyContainsCACerts_or_default() == 0;
    if (stated.onlyContainsAttributeCerts_or_default() != 0 || !(coveredAsCa || coveredAsUser)) {
        return "the list is about another kind of certificate";
    }
    if (!coversEveryReason(stated)) {
        return "the list holds only some reasons";
    }
    return nullptr;
}

}  // namespace pkitoolkit
