#include "keystead/kit/names.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <openssl/x509.h>

#include "keystead/kit/asn1.h"
#include "keystead/kit/oids.h"
#include "keystead/kit/text.h"
#include "platform/code_page.h"

namespace keystead::kit {
namespace {

struct AttributeType {
    int nid;
    std::string_view name;
};

// The first name of a type is the one that is written.
constexpr AttributeType kTypes[] = {
    {NID_countryName, "c"},
    {NID_organizationName, "o"},
    {NID_organizationalUnitName, "ou"},
    {NID_commonName, "cn"},
    {NID_localityName, "l"},
    {NID_pkcs9_emailAddress, "e"},
    {NID_stateOrProvinceName, "s"},
    {NID_stateOrProvinceName, "st"},
    {NID_streetAddress, "street"},
    {NID_surname, "sn"},
    {NID_serialNumber, "serialNumber"},
    {NID_title, "title"},
    {NID_businessCategory, "businessCategory"},
    {NID_givenName, "givenName"},
    {NID_initials, "initials"},
    {NID_generationQualifier, "generationQualifier"},
    {NID_dnQualifier, "dnQualifier"},
    {NID_domainComponent, "dc"},
};

std::string typeName(const ASN1_OBJECT* type) {
    const auto* row = std::ranges::find(kTypes, OBJ_obj2nid(type), &AttributeType::nid);
    return row == std::end(kTypes) ? oidText(asn1::oidOf(type)) : std::string(row->name);
}

std::string attributeText(const X509_NAME_ENTRY* entry) {
    return typeName(X509_NAME_ENTRY_get_object(entry)) + "=" +
           asn1::textOf(X509_NAME_ENTRY_get_data(entry));
}

struct Pair {
    int type;
    std::string value;
    auto operator<=>(const Pair&) const = default;
};

// Printable values compare without regard to case.
std::string comparableValue(std::string_view value) {
    constexpr std::string_view kPrintable =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 '()+,-./:=?";
    const bool printable = value.find_first_not_of(kPrintable) == std::string_view::npos;
    return printable ? platform::toLower(value) : std::string(value);
}

std::optional<int> typeByName(std::string_view name) {
    constexpr size_t kLongestName = 15;
    for (const AttributeType& type : kTypes) {
        if (name.size() <= kLongestName && platform::equalsIgnoringCase(name, type.name)) {
            return type.nid;
        }
    }
    return std::nullopt;
}

// Nothing is escaped, so a value ends at the last separator before the next "=".
size_t valueLength(std::string_view text) {
    const size_t nextEquals = text.find('=', text.find_first_of(",+"));
    return nextEquals == std::string_view::npos ? text.size() : text.find_last_of(",+", nextEquals);
}

std::optional<std::vector<Pair>> sortedPairs(std::string_view text) {
    std::vector<Pair> pairs;
    while (!text.empty()) {
        const size_t equals = text.find('=');
        const auto type = typeByName(platform::trimmed(text.substr(0, equals)));
        if (equals == std::string_view::npos || !type) {
            return std::nullopt;
        }
        text.remove_prefix(equals + 1);
        const size_t length = valueLength(text);
        pairs.push_back({*type, comparableValue(platform::trimmed(text.substr(0, length)))});
        text.remove_prefix(std::min(length + 1, text.size()));
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

}  // namespace

std::string dnText(const X509_NAME* name) {
    std::vector<std::string> rdns;
    int rdnIndex = -1;
    for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
        const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
        if (X509_NAME_ENTRY_set(entry) == rdnIndex) {
            rdns.back() += "+" + attributeText(entry);
        } else {
            rdns.push_back(attributeText(entry));
        }
        rdnIndex = X509_NAME_ENTRY_set(entry);
    }
    std::ranges::reverse(rdns);
    return joined(rdns, ",");
}

std::string dnText(ByteView encodedName) {
    return dnText(asn1::decode<X509_NAME>(ASN1_ITEM_rptr(X509_NAME), encodedName).get());
}

bool sameDn(std::string_view first, std::string_view second) {
    if (first.empty() || second.empty()) {
        return false;
    }
    if (first == second) {
        return true;
    }
    const auto pairs = sortedPairs(first);
    return pairs && pairs == sortedPairs(second);
}

}  // namespace keystead::kit
