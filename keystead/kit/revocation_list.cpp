#include "keystead/kit/revocation_list.h"

#include <openssl/x509v3.h>

#include <algorithm>
#include <span>

#include "keystead/kit/der.h"
#include "keystead/kit/locations.h"
#include "keystead/kit/names.h"
#include "platform/code_page.h"

namespace keystead::kit {
namespace {

// The directory entry or the web path, which is the same on every server that publishes the list.
std::string placeOf(std::string_view location) {
    constexpr std::string_view kSchemeEnd = "://";
    const size_t scheme = location.find(kSchemeEnd);
    if (scheme == std::string_view::npos) {
        return std::string(location);
    }
    const size_t slash = location.find('/', scheme + kSchemeEnd.size());
    if (slash == std::string_view::npos) {
        return {};
    }
    const std::string_view path = location.substr(slash + 1);
    const bool ldap = platform::equalsIgnoringCase(location.substr(0, scheme), "ldap");
    return std::string(ldap ? path.substr(0, path.find('?')) : path);
}

bool samePlace(std::string_view first, std::string_view second) {
    return sameDn(placeOf(first), placeOf(second));
}

bool asksForArl(std::string_view location) {
    return platform::toLower(location).find("?authorityrevocationlist") != std::string::npos;
}

// RFC 5280, 6.3.3 (b), except that an end certificate may refer to an ARL in so many words.
void checkScope(const IssuingPoint& scope, const Certificate& certificate) {
    const auto extension = certificate.extension(oids::kCrlDistributionPoints);
    const auto points =
        extension ? DistributionPoints::decode(*extension, certificate) : DistributionPoints();
    require(!scope.namesPoint || std::ranges::find_first_of(scope.locations, points.locations,
                                                            samePlace) != scope.locations.end(),
            "the list is that of another distribution point");
    const bool isCa = certificate.basicConstraints().value_or(BasicConstraints()).ca;
    const bool belongsInArl = isCa || std::ranges::any_of(points.locations, asksForArl);
    require((belongsInArl && scope.coversCas) || (!isCa && scope.coversUsers),
            "the list is about another kind of certificate");
    require(scope.coversEveryReason, "the list holds only some reasons");
}

// RFC 5280, 5.2 and 5.3: a list with a critical extension that is not understood is not used.
// As OpenSSL, only the key identifier and the issuing point may be critical in a list, and only
// the certificate issuer in an entry: the others must not be (RFC 5280, 5.2 and 5.3), and a
// critical one asks for what nothing here does, such as comparing numbers or fetching deltas. A
// list without a number is used.
void requireUnderstood(X509_CRL* list) {
    constexpr int kListExtensions[] = {NID_authority_key_identifier,
                                       NID_issuing_distribution_point};
    constexpr int kEntryExtensions[] = {NID_certificate_issuer};
    const auto understood = [](X509_EXTENSION* extension, std::span<const int> known) {
        return X509_EXTENSION_get_critical(extension) == 0 ||
               std::ranges::count(known, OBJ_obj2nid(X509_EXTENSION_get_object(extension))) > 0;
    };
    for (int i = 0; i < X509_CRL_get_ext_count(list); ++i) {
        require(understood(X509_CRL_get_ext(list, i), kListExtensions),
                "the list has a critical extension that is not understood");
    }
    for (const auto* entry : asn1::elements<X509_REVOKED>(X509_CRL_get_REVOKED(list))) {
        for (int i = 0; i < X509_REVOKED_get_ext_count(entry); ++i) {
            require(understood(X509_REVOKED_get_ext(entry, i), kEntryExtensions),
                    "an entry has a critical extension that is not understood");
        }
    }
}

bool isNamed(const X509_NAME* issuer, const GENERAL_NAMES* names) {
    return std::ranges::any_of(asn1::elements<GENERAL_NAME>(names), [&](const GENERAL_NAME* name) {
        return name->type == GEN_DIRNAME && X509_NAME_cmp(name->d.directoryName, issuer) == 0;
    });
}

}  // namespace

std::string_view reasonName(int reason) {
    constexpr std::string_view kNames[] = {
        "unspecified",   "keyCompromise",        "cACompromise",    "affiliationChanged",
        "superseded",    "cessationOfOperation", "certificateHold", "",
        "removeFromCRL", "privilegeWithdrawn",   "aACompromise"};
    return reason >= 0 && reason < std::ssize(kNames) ? kNames[reason] : "";
}

RevocationList::RevocationList(ByteView encoding, const Certificate& issuer)
    : list_(asn1::decode<X509_CRL>(ASN1_ITEM_rptr(X509_CRL), encoding)) {
    const X509_NAME* name = X509_CRL_get_issuer(list_.get());
    require(X509_NAME_cmp(name, X509_get_subject_name(issuer.native())) == 0,
            "the list is another issuer's");
    require(issuer.allowsUsage(kCrlSign), "the issuer may not sign lists");
    require(X509_CRL_get_ext_by_NID(list_.get(), NID_delta_crl, -1) < 0,
            "the list holds only changes");
    requireUnderstood(list_.get());
    const auto fields = der::readFields(encoding, 3, 3);
    issuer.publicKey().verify(der::readAlgorithm(fields[1]).oid, fields[0],
                              der::readBitString(fields[2]));
}

bool RevocationList::isSignedBy(ByteView encoding, const Certificate& issuer) {
    try {
        const auto fields = der::readFields(encoding, 3, 3);
        issuer.publicKey().verify(der::readAlgorithm(fields[1]).oid, fields[0],
                                  der::readBitString(fields[2]));
        return true;
    } catch (const Error&) {
        return false;
    }
}

int64_t RevocationList::thisUpdate() const {
    return asn1::secondsOf(X509_CRL_get0_lastUpdate(list_.get()));
}

std::optional<int64_t> RevocationList::nextUpdate() const {
    const ASN1_TIME* time = X509_CRL_get0_nextUpdate(list_.get());
    return time ? std::optional(asn1::secondsOf(time)) : std::nullopt;
}

std::optional<Revocation> RevocationList::find(const Certificate& certificate) const {
    bool indirect = false;
    if (const int at = X509_CRL_get_ext_by_NID(list_.get(), NID_issuing_distribution_point, -1);
        at >= 0) {
        const ASN1_STRING* value = X509_EXTENSION_get_data(X509_CRL_get_ext(list_.get(), at));
        const IssuingPoint scope =
            IssuingPoint::decode(asn1::view(value), X509_CRL_get_issuer(list_.get()));
        checkScope(scope, certificate);
        indirect = scope.indirect;
    }
    // An entry of an indirect list is about the CA that it or an earlier entry names, else about
    // the list's issuer (RFC 5280, 5.3.3).
    const ASN1_INTEGER* serialNumber = X509_get0_serialNumber(certificate.native());
    const X509_NAME* issuer = X509_get_issuer_name(certificate.native());
    bool sameIssuer = X509_NAME_cmp(X509_CRL_get_issuer(list_.get()), issuer) == 0;
    // Another CA's list that does not say it is indirect is about that CA's certificates alone:
    // its silence on this one would mean nothing (RFC 5280, 6.3.3 b 1).
    require(sameIssuer || indirect, "the list is another CA's and not an indirect one");
    for (const auto* entry : asn1::elements<X509_REVOKED>(X509_CRL_get_REVOKED(list_.get()))) {
        if (const int at = X509_REVOKED_get_ext_by_NID(entry, NID_certificate_issuer, -1);
            at >= 0) {
            const auto named = asn1::decode<GENERAL_NAMES>(
                ASN1_ITEM_rptr(GENERAL_NAMES),
                asn1::view(X509_EXTENSION_get_data(X509_REVOKED_get_ext(entry, at))));
            sameIssuer = isNamed(issuer, named.get());
        }
        if (!sameIssuer ||
            ASN1_INTEGER_cmp(X509_REVOKED_get0_serialNumber(entry), serialNumber) != 0) {
            continue;
        }
        Revocation revocation{asn1::secondsOf(X509_REVOKED_get0_revocationDate(entry))};
        if (const int at = X509_REVOKED_get_ext_by_NID(entry, NID_crl_reason, -1); at >= 0) {
            revocation.reason = der::readEnumerated(
                asn1::view(X509_EXTENSION_get_data(X509_REVOKED_get_ext(entry, at))));
        }
        return revocation;
    }
    return std::nullopt;
}

}  // namespace keystead::kit
