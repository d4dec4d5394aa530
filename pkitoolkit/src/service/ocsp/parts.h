// What the request side and the response side of `OCSP` have in common.
#pragma once

#include <ranges>

#include "pkitoolkit/src/asn1/modules/ocsp.h"
#include "pkitoolkit/src/service/common.h"

namespace pkitoolkit::ocsp {

inline constexpr char kNonceExtension[] = "1.3.6.1.5.5.7.48.1.2";
inline constexpr char kCrlReferenceExtension[] = "1.3.6.1.5.5.7.48.1.3";
inline constexpr char kAcceptableResponsesExtension[] = "1.3.6.1.5.5.7.48.1.4";
inline constexpr char kArchiveCutoffExtension[] = "1.3.6.1.5.5.7.48.1.6";
inline constexpr char kServiceLocatorExtension[] = "1.3.6.1.5.5.7.48.1.7";

inline const QMPKI::CertID& idOf(const QMPKI::Request& request) {
    return request.get_reqCert();
}

inline const QMPKI::CertID& idOf(const QMPKI::SingleResponse& answer) {
    return answer.get_certID();
}

// The requests or answers about that serial number; for null, all of them.
template <class List>
auto about(List& entries, const char* serial) {
    return entries | std::views::filter([serial](const auto& entry) {
               return serial == nullptr || hexTextOf(idOf(entry).get_serialNumber()) == serial;
           });
}

// Null if there is none.
template <class List>
auto* firstAbout(List& entries, const char* serial) {
    auto found = about(entries, serial);
    return found.empty() ? nullptr : &found.front();
}

void deliverHashes(const QMPKI::CertID& id, ByteArray* hashOid, ByteArray* issuerNameHash,
                   ByteArray* issuerKeyHash);

// The bytes that are signed.
ByteArray signedPartOf(const QMPKI::TBSRequest& request, Site site = Site::current());
ByteArray signedPartOf(const QMPKI::ResponseData& response, Site site = Site::current());

// Whether one of the carried certificates is fit to sign such a message, and did.
[[nodiscard]] bool isSignedByCarried(const QMPKI::OCSPRequest& request);
[[nodiscard]] bool isSignedByCarried(const QMPKI::BasicOCSPResponse& response);

}  // namespace pkitoolkit::ocsp
