/*
 * Holds the values of two extensions for CA certificates and encodes them on request. The basic
 * constraints are plain members, with -1 marking a path length to leave out; the policy
 * constraints stay in their ASN.1 structure, whose fields may be absent. A setter changes only the
 * value, so the record follows at the next `toExtension`.
 */
#include "pkitoolkit/src/x509/extensions/constraints.h"

#include "pkitoolkit/src/x509/held_text.h"
#include "platform/format.h"

using namespace pkitoolkit;

PKIBasicConstraints::PKIBasicConstraints(bool critical, bool ca, int pathLenConstraint)
    : BasicExtension("PKIBasicConstraints", critical),
      ca_(ca),
      pathLenConstraint_(pathLenConstraint) {}

void PKIBasicConstraints::clear() {
    setCritical(false);
    ca_ = false;
    pathLenConstraint_ = 0;
}

const char* PKIBasicConstraints::toString() {
    return hold(text_, platform::printfFormat("BasicConstraints\n\tCA=%d\n\tpathLenConstraint=%d\n",
                                              ca_ ? 1 : 0, pathLenConstraint_));
}

QMPKI::Extension* PKIBasicConstraints::toExtension() {
    QMPKI::BasicConstraints value;
    value.set_cA(ca_ ? 1 : 0);
    // A length of 0 is written as an explicit zero, whereas -1 omits the field. The cast relies on
    // any other length not being negative.
    if (pathLenConstraint_ != kNoPathLength) {
        value.set_pathLenConstraint(static_cast<unsigned>(pathLenConstraint_));
    }
    return fillRecord<QMPKI::BasicConstraints_PDU>(extension_id::kBasicConstraints, value);
}

PKIPolicyConstraints::PKIPolicyConstraints(bool critical)
    : BasicExtension("PKIPolicyConstraints", critical) {}

// Null means that the field is absent, which differs from a present 0, where the requirement
// applies at once.
unsigned PKIPolicyConstraints::getRequireExplicitPolicy() const {
    const unsigned* count = value_.get_requireExplicitPolicy();
    return count != nullptr ? *count : kAbsent;
}

unsigned PKIPolicyConstraints::getInhibitPolicyMapping() const {
    const unsigned* count = value_.get_inhibitPolicyMapping();
    return count != nullptr ? *count : kAbsent;
}

const char* PKIPolicyConstraints::toString() {
    std::string text = "\nPolicyConstraints=";
    // An absent field gets no line. The cast prints large counts as negative numbers: 0xFFFFFFFF
    // appears as -1.
    if (const unsigned* count = value_.get_inhibitPolicyMapping()) {
        text += "\n\tinhibitPolicyMapping=" + std::to_string(static_cast<int>(*count));
    }
    if (const unsigned* count = value_.get_requireExplicitPolicy()) {
        text += "\n\trequireExplicitPolicy=" + std::to_string(static_cast<int>(*count));
    }
    return hold(text_, text);
}

QMPKI::Extension* PKIPolicyConstraints::toExtension() {
    return fillRecord<QMPKI::PolicyConstraints_PDU>(extension_id::kPolicyConstraints, value_);
}
