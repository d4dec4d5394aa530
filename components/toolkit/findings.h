// What a validation of a certificate against the installed CA list and its revocation lists finds.
// Like formats.h, this header holds neither the PKI toolkit's names nor OpenSSL's.
#pragma once

#include <cstdint>
#include <string>

#include "platform/bytes.h"

namespace components::toolkit {

using platform::ByteView;

/// What a validation found: status 0, or kRevoked with the time of revocation as `text`, or
/// another status with the reason.
struct Finding {
    int16_t status = 0;
    std::string text;
};
/// The link to a CA of the installed CA list, the validity and the revocation lists.
Finding validateCertificate(ByteView certificate);
/// The link to a CA of the installed CA list, and the lists asked for: the CRL of the issuer, the
/// ARL of the root.
Finding checkRevocation(ByteView certificate, bool crl, bool arl);

}  // namespace components::toolkit
