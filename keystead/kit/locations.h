// Where a certificate says that its issuer, its responder and its revocation lists are found. The
// texts are outside input. A malformed extension is a kit::Error.
#pragma once

#include <string>
#include <vector>

#include "keystead/kit/certificate.h"

namespace keystead::kit {

// The last URL for the access method (oids::kCaIssuers, oids::kOcsp); empty when there is none.
std::string accessLocation(const Certificate& certificate, Oid method);

struct DistributionPoints {
    // URLs, and directory names as DN texts. A name relative to the list's issuer is resolved
    // against it, and a point named only by its list's issuer is that issuer's entry.
    std::vector<std::string> locations;
    std::string crlIssuer;  // The DN text of an indirect list's issuer, or empty.

    // The extension of `certificate`.
    static DistributionPoints decode(ByteView extensionValue, const Certificate& certificate);
};

// What a list says of the certificates that it is about.
struct IssuingPoint {
    // Whether the list names its point: then one of the locations must be the certificate's.
    bool namesPoint = false;
    std::vector<std::string> locations;
    bool coversUsers = true;
    bool coversCas = true;
    // False when it holds only some reasons: the others stay open (RFC 5280, 6.3.3 d).
    bool coversEveryReason = true;
    // Whether it lists certificates of other CAs than its issuer (RFC 5280, 5.2.5).
    bool indirect = false;

    static IssuingPoint decode(ByteView extensionValue, const X509_NAME* listIssuer);
};

}  // namespace keystead::kit
