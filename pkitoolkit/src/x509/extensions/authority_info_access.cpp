/*
 * Reads and builds the list of access descriptions, each a method identifier with a location. The
 * list is optional: it starts present but empty, `clear` removes it, and `set` or
 * `addAccessDescription` brings it back. Method and location texts are held in separate members,
 * so a caller may use one of each together, but `toString` overwrites the method text.
 */
#include "pkitoolkit/src/x509/extensions/authority_info_access.h"

#include "pkitoolkit/src/x509/extensions/element_at.h"
#include "pkitoolkit/src/x509/held_text.h"
#include "platform/format.h"

using namespace pkitoolkit;

namespace {

constexpr char kOcspMethod[] = "1.3.6.1.5.5.7.48.1";

}  // namespace

AuthorityInfoAccess::AuthorityInfoAccess(bool critical)
    : BasicExtension("AuthorityInfoAccess", critical) {}

AuthorityInfoAccess::AuthorityInfoAccess(const QMPKI::AuthorityInfoAccessSyntax* list,
                                         bool critical)
    : AuthorityInfoAccess(critical) {
    set(list);
}

// Null leaves the present list as it was.
void AuthorityInfoAccess::set(const QMPKI::AuthorityInfoAccessSyntax* list) {
    if (list != nullptr) {
        list_ = *list;
    }
}

void AuthorityInfoAccess::addAccessDescription(const PKIGeneralName* location, const char* method) {
    // The list is made before the location is checked, so after `clear` even a call with a null
    // location leaves an empty list behind.
    if (!list_) {
        list_.emplace();
    }
    if (location != nullptr && location->getGeneralNameData() != nullptr) {
        // Adding A and then B puts B at index 0 and A at index 1.
        list_->prepend({method != nullptr ? method : kOcspMethod, *location->getGeneralNameData()});
    }
}

const char* AuthorityInfoAccess::getAccessMethod(int index) {
    const QMPKI::AccessDescription* description = descriptionAt(index);
    if (description == nullptr) {
        logger().debug(": return NULL");
        return "";
    }
    return hold(text_, description->get_accessMethod().getDotValNotation());
}

const char* AuthorityInfoAccess::getAccessLocation(int index) {
    const QMPKI::AccessDescription* description = descriptionAt(index);
    if (description == nullptr) {
        logger().debug(": return NULL");
        return "";
    }
    ByteArray text;
    PKIGeneralName::getGeneralName(&description->get_accessLocation(), &text);
    return hold(locationText_, text.text());
}

const char* AuthorityInfoAccess::toString() {
    // Only the first description is shown. `getAccessMethod` writes `text_` as well, but the whole
    // text is formatted before `hold` replaces that member.
    return hold(text_, platform::printfFormat("\n\tgetAccessMethod=%s\n\tgetAccessLocation=%s\n",
                                              getAccessMethod(0), getAccessLocation(0)));
}

QMPKI::Extension* AuthorityInfoAccess::toExtension() {
    if (!list_) {
        return nullptr;
    }
    return fillRecord<QMPKI::AuthorityInfoAccessSyntax_PDU>(extension_id::kAuthorityInfoAccess,
                                                            *list_);
}

// Gives null both for a missing list and for an index outside it, so the getters need one test
// only.
const QMPKI::AccessDescription* AuthorityInfoAccess::descriptionAt(int index) const {
    return list_ ? elementAt(*list_, index) : nullptr;
}
