#include "keystead/kit/revocation_list.h"

#include <openssl/x509v3.h>

#include "keystead/kit/der.h"

namespace keystead::kit {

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
    const auto fields = der::readFields(encoding, 3, 3);
    issuer.publicKey().verify(der::readAlgorithm(fields[1]).oid, fields[0],
                              der::readBitString(fields[2]));
}

int64_t RevocationList::thisUpdate() const {
    return asn1::secondsOf(X509_CRL_get0_lastUpdate(list_.get()));
}

std::optional<int64_t> RevocationList::nextUpdate() const {
    const ASN1_TIME* time = X509_CRL_get0_nextUpdate(list_.get());
    return time ? std::optional(asn1::secondsOf(time)) : std::nullopt;
}

std::optional<Revocation> RevocationList::find(const Certificate& certificate) const {
    const ASN1_INTEGER* serialNumber = X509_get0_serialNumber(certificate.native());
    for (const auto* entry : asn1::elements<X509_REVOKED>(X509_CRL_get_REVOKED(list_.get()))) {
        if (ASN1_INTEGER_cmp(X509_REVOKED_get0_serialNumber(entry), serialNumber) != 0) {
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
