/*
 * Reads and builds the points at which revocation lists are published. `CRLDistributionPoint`
 * keeps two forms: `list_`, which is encoded, and `points_`, the wrappers that the getters and
 * `toString` read. `set` fills both, while `addDistributionPoint` changes only the first. Each
 * wrapper owns a copy of its point, so editing one obtained from a getter does not alter the
 * encoding.
 */
#include "pkitoolkit/src/x509/extensions/distribution_points.h"

#include "pkitoolkit/src/x509/extensions/element_at.h"
#include "pkitoolkit/src/x509/held_text.h"
#include "platform/code_page.h"
#include "platform/format.h"

using namespace pkitoolkit;

namespace {

constinit const Logger kLog{"PKIDistributionPoint"};

// `site` is a default argument and so is evaluated in the calling getter, which makes the log
// entry point there and not at this helper.
template <class Element>
Element* loggedElementAt(const Logger& log, std::vector<Element>& list, int index,
                         Site site = Site::current()) {
    Element* element = elementAt(list, index);
    if (element == nullptr) {
        log.debug("idx가 범위를 벗어납니다. : return NULL"_ko, site);
    }
    return element;
}

// Shows only the first full name. A relative name yields just its label, and a point without names
// yields an empty text.
std::string describe(PKIDistributionPoint& point) {
    if (point.getDistributionPointNameType() == kNameRelativeToCrlIssuer) {
        return "Distribution Point Name:\r\tnameRelativeToCRLIssuer:";
    }
    if (point.getDistributionPoint_FullNameCount() == 0) {
        return {};
    }
    ByteArray value;
    const GeneralName_en type = point.getDistributionPoint_FullName(0)->getGeneralName(&value);
    return platform::printfFormat(
        "Distribution Point Name:\n\tFull Name:\n\t\tType=%s\n\t\tValue=%s",
        PKIGeneralName::getTypeName(type), value.c_str());
}

}  // namespace

PKIDistributionPoint::PKIDistributionPoint() : LogUtil(kLog) {}

PKIDistributionPoint::PKIDistributionPoint(const QMPKI::DistributionPoint* value)
    : PKIDistributionPoint() {
    if (value != nullptr) {
        value_ = *value;
    }
    // This test also guards the dereferences below: the type is `kFullName` only when a point name
    // is present and the full name is its selected choice.
    if (getDistributionPointNameType() == kFullName) {
        for (const QMPKI::GeneralName& name : *value_.get_distributionPoint()->get_fullName()) {
            fullName_.emplace_back(&name);
        }
    }
}

DistributionPointName_en PKIDistributionPoint::getDistributionPointNameType() const {
    const QMPKI::DistributionPointName* name = value_.get_distributionPoint();
    // The cast works because the enumerators follow the selection numbers, so their order must not
    // change.
    return name != nullptr ? static_cast<DistributionPointName_en>(name->get_selection())
                           : kNoPointName;
}

PKIGeneralName* PKIDistributionPoint::getDistributionPoint_FullName(int index) {
    return loggedElementAt(kLog, fullName_, index);
}

void PKIDistributionPoint::setDistributionPoint_FullName(const PKIGeneralName* name) {
    if (name == nullptr || name->getGeneralNameData() == nullptr) {
        return;
    }
    // `fullName_` keeps the order of the calls, and the encoded names are rebuilt from all of it.
    // Names A and B read from a certificate, followed by an added C, are encoded as C, B, A. The
    // new point name replaces the former one whole, even a relative name.
    fullName_.push_back(*name);
    QMPKI::GeneralNames names;
    for (const PKIGeneralName& each : fullName_) {
        names.prepend(*each.getGeneralNameData());
    }
    QMPKI::DistributionPointName pointName;
    pointName.set_fullName(std::move(names));
    value_.set_distributionPoint(std::move(pointName));
}

PKIGeneralName* PKIDistributionPoint::getCRLIssuer(int index) {
    return loggedElementAt(kLog, crlIssuers_, index);
}

void PKIDistributionPoint::setCRLIssuer(const PKIGeneralName* name) {
    if (name != nullptr) {
        crlIssuers_.push_back(*name);
    }
}

CRLDistributionPoint::CRLDistributionPoint(bool critical)
    : BasicExtension("CRLDistributionPoint", critical) {}

CRLDistributionPoint::CRLDistributionPoint(const QMPKI::CRLDistributionPoints* list, bool critical)
    : CRLDistributionPoint(critical) {
    set(list);
}

void CRLDistributionPoint::set(const QMPKI::CRLDistributionPoints* list) {
    if (list == nullptr) {
        return;
    }
    // Assignment replaces the encoded list, but the wrappers are appended one by one, so the old
    // ones must be cleared or a second `set` would leave both generations.
    list_ = *list;
    points_.clear();
    for (const QMPKI::DistributionPoint& point : list_) {
        points_.emplace_back(&point);
    }
}

void CRLDistributionPoint::addDistributionPoint(PKIDistributionPoint* point) {
    if (point != nullptr) {
        // Copies the point as it is now; later changes to it have no effect here. After a `set`
        // with two points and one addition, three are encoded while the count still says 2.
        list_.prepend(*point->getDistributionPoint());
    }
}

PKIDistributionPoint* CRLDistributionPoint::getDistributionPoint(int index) {
    return loggedElementAt(logger(), points_, index);
}

// Empties both forms together so that they agree; the critical flag stays as it was.
void CRLDistributionPoint::clear() {
    list_.clear();
    points_.clear();
}

const char* CRLDistributionPoint::toString() {
    std::string text;
    for (PKIDistributionPoint& point : points_) {
        text += describe(point);
    }
    return hold(text_, text);
}

QMPKI::Extension* CRLDistributionPoint::toExtension() {
    return fillRecord<QMPKI::CRLDistributionPoints_PDU>(extension_id::kCrlDistributionPoints,
                                                        list_);
}
