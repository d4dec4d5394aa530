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

std::vector<GeneralName> fullNameOf(const QMPKI::DistributionPointName* point) {
    const QMPKI::GeneralNames* names = point != nullptr ? point->get_fullName() : nullptr;
    return names != nullptr ? std::vector<GeneralName>(names->begin(), names->end())
                            : std::vector<GeneralName>();
}

QUrl urlOf(const GeneralName& name) {
    const OssString* text = name.get_uniformResourceIdentifier();
    return text != nullptr ? QUrl(toQString(text->text())) : QUrl();
}

// Authorities spell one entry in several ways: case, blanks and the order of the parts vary.
QString comparableDn(const QString& dn) {
    QStringList parts;
    for (const QString& part : dn.toLower().split(u',', Qt::SkipEmptyParts)) {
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
    return !place.isEmpty() && place == placeOf(second);
}

bool asksForArl(const GeneralName& name) {
    return urlOf(name).query().startsWith(u"authorityRevocationList", Qt::CaseInsensitive);
}

// A list of some reasons leaves the others open, and no second list is asked (RFC 5280, 6.3.3 d).
bool coversEveryReason(const QMPKI::IssuingDistributionPoint& stated) {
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
    for (int index = 0; index < certificate.getCRLDistributionPointCount(); ++index) {
        auto* point = certificate.getCRLDistributionPoint()->getDistributionPoint(index);
        std::ranges::move(fullNameOf(point->getDistributionPoint()->get_distributionPoint()),
                          std::back_inserter(points_));
    }
    certificate.getBasicConstraints(&isCa_, nullptr);
    isCa_ = isCa_ || question == Question::IssuerInArl;
    // Beyond RFC 5280, an end certificate may refer to an ARL in so many words.
    belongsInArl_ = isCa_ || question == Question::Arl || std::ranges::any_of(points_, asksForArl);
}

const char* CrlScope::objectionTo(const X509CRL& list) const {
    if (list.getExtension(extension_id::kDeltaCrlIndicator) != nullptr) {
        return "the list holds only changes";
    }
    const QMPKI::Extension* extension = list.getExtension(extension_id::kIssuingDistributionPoint);
    if (extension == nullptr) {
        return nullptr;
    }
    // Lenient, since the court's CA writes empty full names.
    const auto stated = decodeDer<QMPKI::IssuingDistributionPoint_PDU>(
        kLog, extension->get_extnValue().bytes(), Coding::Lenient);
    const std::vector<GeneralName> names = fullNameOf(stated.get_distributionPoint());
    if (!names.empty() && std::ranges::find_first_of(names, points_, samePlace) == names.end()) {
        return "the list is that of another distribution point";
    }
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
