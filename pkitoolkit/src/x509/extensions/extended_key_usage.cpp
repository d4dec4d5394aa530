/*
 * Reads, queries and builds a list of key purposes, stored as object identifiers. Purposes given
 * as numbers are translated through a table and then handled like any other identifier. `hasList`
 * guards the methods that need an existing list and logs its absence. Both text getters write
 * `text_`, so the result of one lasts only until the next call of either.
 */
#include "pkitoolkit/src/x509/extensions/extended_key_usage.h"

#include <algorithm>
#include <array>

#include "pkitoolkit/src/util/der.h"
#include "pkitoolkit/src/x509/extensions/element_at.h"
#include "pkitoolkit/src/x509/held_text.h"
#include "platform/code_page.h"

using namespace pkitoolkit;

namespace {

// In the order of `EXTENDED_KEY_USAGE_en`.
constexpr std::array kPurposeOids{
    "1.3.6.1.5.5.7.3.1", "1.3.6.1.5.5.7.3.2", "1.3.6.1.5.5.7.3.3",     "1.3.6.1.5.5.7.3.4",
    "1.3.6.1.5.5.7.3.8", "1.3.6.1.5.5.7.3.9", "1.2.410.200004.10.1.2",
};

// Null for a number that names no purpose.
const char* oidOf(EXTENDED_KEY_USAGE_en purpose) {
    // The range test keeps a number cast from an integer from reading past the table. Numbers
    // start at 1 and indexes at 0: `kPurposeTimeStamping` is 5, so it takes index 4, the
    // identifier ending in 3.8.
    const bool known = purpose >= kPurposeServerAuth && purpose <= kPurposeKisaHsm;
    return known ? kPurposeOids[static_cast<size_t>(purpose - kPurposeServerAuth)] : nullptr;
}

}  // namespace

ExtendedKeyUsage::ExtendedKeyUsage(bool critical) : BasicExtension("ExtendedKeyUsage", critical) {}

ExtendedKeyUsage::ExtendedKeyUsage(const EncodedBuffer* der, bool critical)
    : ExtendedKeyUsage(critical) {
    set(der);
}

void ExtendedKeyUsage::set(const EncodedBuffer* der) {
    // Resetting first means that null or undecodable bytes leave no list, not the previous one.
    list_.reset();
    try {
        if (der != nullptr) {
            list_ = decodeDer<QMPKI::ExtKeyUsageSyntax_PDU>(logger(), der->bytes());
        }
    } catch (const QMPKI::PKIException&) {
        // The failure goes no further than the log; a caller notices it by a count of 0 and a null
        // from `toExtension`.
        logger().fatal("unknown exception occured but not throw");
    }
}

void ExtendedKeyUsage::addExtendedKeyUsage(const char* oid) {
    if (!list_) {
        list_.emplace();
    }
    list_->prepend(OssEncOID(oid));
}

void ExtendedKeyUsage::addExtendedKeyUsage(EXTENDED_KEY_USAGE_en purpose) {
    // Without a list the purpose is dropped with a log entry; a number outside the table is
    // dropped silently.
    if (hasList("return") && oidOf(purpose) != nullptr) {
        addExtendedKeyUsage(oidOf(purpose));
    }
}

bool ExtendedKeyUsage::hasExtendedKeyUsage(EXTENDED_KEY_USAGE_en purpose) const {
    // The order matters: the first test protects `*list_`, the second keeps a null text from
    // becoming an identifier.
    return hasList("return false") && oidOf(purpose) != nullptr &&
           std::ranges::find(*list_, OssEncOID(oidOf(purpose))) != list_->end();
}

const char* ExtendedKeyUsage::getExtendedKeyUsage() {
    // An empty list is singled out because the loop would turn it into an empty text, not null.
    if (!hasList("return false") || list_->empty()) {
        return nullptr;
    }
    std::string text;
    for (const OssEncOID& oid : *list_) {
        text += oid.getDotValNotation() + ",";
    }
    return hold(text_, text);
}

const char* ExtendedKeyUsage::getExtendedKeyUsage(int index) {
    if (!hasList("return false")) {
        return "";
    }
    const OssEncOID* oid = elementAt(*list_, index);
    return oid != nullptr ? hold(text_, oid->getDotValNotation()) : nullptr;
}

void ExtendedKeyUsage::clear() {
    setCritical(false);
    list_.reset();
}

QMPKI::Extension* ExtendedKeyUsage::toExtension() {
    if (!hasList("return NULL")) {
        return nullptr;
    }
    return fillRecord<QMPKI::ExtKeyUsageSyntax_PDU>(extension_id::kExtendedKeyUsage, *list_);
}

// `outcome` serves only the log text and does not affect the result; `site` defaults to the place
// of the call.
bool ExtendedKeyUsage::hasList(const char* outcome, Site site) const {
    if (!list_) {
        logger().debug("ExtendedKeyUsage 데이터가 없습니다. : "_ko + outcome, site);
    }
    return list_.has_value();
}
