#include "keystead/kit/name_constraints.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "keystead/kit/asn1.h"

namespace keystead::kit {
namespace {

using Labels = std::vector<std::string>;

// A name in the preferred syntax of RFC 1034, 3.5, as RFC 5280, 4.2.1.6 asks, with digits allowed
// first (RFC 1123, 2.1). A wildcard is a first label "*", which stands for any one label.
struct DnsName {
    Labels labels;  // Lower case, the leftmost first, the wildcard left out.
    bool wildcard = false;
};

struct Mailbox {
    std::string local;
    Labels host;
};

bool isAsciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isLabel(std::string_view label) {
    constexpr size_t kLongestLabel = 63;
    return !label.empty() && label.size() <= kLongestLabel && label.front() != '-' &&
           label.back() != '-' &&
           std::ranges::all_of(label, [](char c) { return isAsciiAlnum(c) || c == '-'; });
}

std::optional<DnsName> parseDnsName(std::string_view text, bool wildcardAllowed) {
    constexpr size_t kLongestName = 253;
    if (text.empty() || text.size() > kLongestName) {
        return std::nullopt;
    }
    DnsName name;
    for (size_t start = 0; start <= text.size();) {
        const size_t dot = std::min(text.find('.', start), text.size());
        const std::string_view label = text.substr(start, dot - start);
        if (start == 0 && label == "*" && wildcardAllowed && dot < text.size()) {
            name.wildcard = true;
        } else if (isLabel(label)) {
            std::string& kept = name.labels.emplace_back(label);
            std::ranges::transform(kept, kept.begin(), lower);
        } else {
            return std::nullopt;
        }
        start = dot + 1;
    }
    return name;
}

// A dot-atom local part (RFC 5321, 4.1.2); quoted ones are not taken.
bool isLocalPart(std::string_view text) {
    constexpr std::string_view kSymbols = "!#$%&'*+-/=?^_`{|}~";
    return !text.empty() && text.front() != '.' && text.back() != '.' &&
           text.find("..") == std::string_view::npos && std::ranges::all_of(text, [&](char c) {
               return isAsciiAlnum(c) || c == '.' || kSymbols.find(c) != std::string_view::npos;
           });
}

std::optional<Mailbox> parseMailbox(std::string_view text) {
    const size_t at = text.find('@');
    if (at == std::string_view::npos || text.find('@', at + 1) != std::string_view::npos ||
        !isLocalPart(text.substr(0, at))) {
        return std::nullopt;
    }
    const auto host = parseDnsName(text.substr(at + 1), false);
    if (!host) {
        return std::nullopt;
    }
    return Mailbox{std::string(text.substr(0, at)), host->labels};
}

bool endsWith(const Labels& name, const Labels& domain) {
    return domain.size() <= name.size() &&
           std::equal(domain.rbegin(), domain.rend(), name.rbegin());
}

// Whether every name that a name stands for is inside a subtree, and whether any is. Of a subtree
// that cannot be parsed none is known to be inside, and any may be.
struct Placing {
    bool wholly;
    bool partly;
};

constexpr Placing kUnknown = {false, true};
constexpr Placing kEverywhere = {true, true};

Placing placed(bool inside) {
    return {inside, inside};
}

// RFC 5280, 4.2.1.10 gives DNS subtrees no leading period, so one is not parsed.
Placing placeDnsName(const DnsName& name, std::string_view subtree) {
    if (subtree.empty()) {
        return kEverywhere;
    }
    const auto domain = parseDnsName(subtree, false);
    if (!domain) {
        return kUnknown;
    }
    const bool wholly = endsWith(name.labels, domain->labels);
    if (!name.wildcard) {
        return placed(wholly);
    }
    // "*.example.com" stands for "bar.example.com", among others.
    return {wholly, wholly || (domain->labels.size() == name.labels.size() + 1 &&
                               endsWith(domain->labels, name.labels))};
}

// A mailbox, a host, or with a leading period any host of a domain (RFC 5280, 4.2.1.10).
Placing placeMailbox(const Mailbox& mailbox, std::string_view subtree) {
    if (subtree.empty()) {
        return kEverywhere;
    }
    if (subtree.find('@') != std::string_view::npos) {
        const auto other = parseMailbox(subtree);
        return other ? placed(other->local == mailbox.local && other->host == mailbox.host)
                     : kUnknown;
    }
    const bool anyHost = subtree.front() == '.';
    const auto domain = parseDnsName(anyHost ? subtree.substr(1) : subtree, false);
    if (!domain) {
        return kUnknown;
    }
    return placed(anyHost ? mailbox.host.size() > domain->labels.size() &&
                                endsWith(mailbox.host, domain->labels)
                          : mailbox.host == domain->labels);
}

std::string_view textOf(const ASN1_IA5STRING* string) {
    const ByteView bytes = asn1::view(string);
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::vector<std::string_view> subtreesOf(const STACK_OF(GENERAL_SUBTREE) * subtrees, int type) {
    std::vector<std::string_view> found;
    for (const GENERAL_SUBTREE* subtree : asn1::elements<GENERAL_SUBTREE>(subtrees)) {
        if (subtree->base->type == type) {
            found.push_back(textOf(subtree->base->d.ia5));
        }
    }
    return found;
}

// A name that cannot be parsed is inside no subtree, and may be inside any excluded one.
template <class Name, class Place>
bool isWithin(const std::optional<Name>& name, const NAME_CONSTRAINTS& constraints, int type,
              Place place) {
    const auto permitted = subtreesOf(constraints.permittedSubtrees, type);
    const auto excluded = subtreesOf(constraints.excludedSubtrees, type);
    if (permitted.empty() && excluded.empty()) {
        return true;
    }
    if (!name) {
        return false;
    }
    const auto partly = [&](std::string_view subtree) { return place(*name, subtree).partly; };
    const auto wholly = [&](std::string_view subtree) { return place(*name, subtree).wholly; };
    return std::ranges::none_of(excluded, partly) &&
           (permitted.empty() || std::ranges::any_of(permitted, wholly));
}

std::vector<const GENERAL_NAME*> alternativeNames(const Certificate& certificate,
                                                  asn1::Value<GENERAL_NAMES>& holder) {
    const auto extension = certificate.extension(oids::kSubjectAltName);
    if (!extension) {
        return {};
    }
    holder = asn1::decode<GENERAL_NAMES>(ASN1_ITEM_rptr(GENERAL_NAMES), *extension);
    const auto names = asn1::elements<GENERAL_NAME>(holder.get());
    return {names.begin(), names.end()};
}

// The subject's emailAddress attributes count as mailboxes (RFC 5280, 4.2.1.10).
std::vector<std::string_view> subjectMailboxes(const Certificate& certificate) {
    const X509_NAME* subject = X509_get_subject_name(certificate.native());
    std::vector<std::string_view> found;
    for (int at = -1;
         (at = X509_NAME_get_index_by_NID(subject, NID_pkcs9_emailAddress, at)) >= 0;) {
        found.push_back(textOf(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, at))));
    }
    return found;
}

}  // namespace

bool namesAreWithin(const Certificate& certificate, const NAME_CONSTRAINTS& constraints) {
    // OpenSSL bounds the number of comparisons, so that it goes first.
    if (NAME_CONSTRAINTS_check(certificate.native(), const_cast<NAME_CONSTRAINTS*>(&constraints)) !=
        X509_V_OK) {
        return false;
    }
    const auto isDnsNameWithin = [&](std::string_view text) {
        return isWithin(parseDnsName(text, true), constraints, GEN_DNS, placeDnsName);
    };
    const auto isMailboxWithin = [&](std::string_view text) {
        return isWithin(parseMailbox(text), constraints, GEN_EMAIL, placeMailbox);
    };
    asn1::Value<GENERAL_NAMES> holder;
    for (const GENERAL_NAME* name : alternativeNames(certificate, holder)) {
        if ((name->type == GEN_DNS && !isDnsNameWithin(textOf(name->d.dNSName))) ||
            (name->type == GEN_EMAIL && !isMailboxWithin(textOf(name->d.rfc822Name)))) {
            return false;
        }
    }
    return std::ranges::all_of(subjectMailboxes(certificate), isMailboxWithin);
}

}  // namespace keystead::kit
