// The time stamps (RFC 3161) that the toolkit puts into its signatures. Like formats.h, this header
// holds neither the PKI toolkit's names nor OpenSSL's. Every failure is a components::Failure.
#pragma once

#include <string>

#include "platform/bytes.h"

namespace components::toolkit {

/// The token of the authority at `url` over `signatureValue`, checked before anyone relies on it:
/// it answers this very request (status granted, or granted with modifications; the imprint of
/// the signature value under the algorithm asked for; the nonce sent), and is signed by its one
/// signer with the certificate that it carries, which is for time-stamping alone and validates as
/// a signer's certificate does. kTimeStampFailed when the authority could not be reached or
/// refused, kWrongTimeStamp for any answer that is not such a token.
platform::Bytes stampOf(const std::string& url, platform::ByteView signatureValue);

/// The token of `response`, checked as stampOf() checks it; `request` is the DER TimeStampReq that
/// it answers.
platform::Bytes checkedStamp(platform::ByteView request, platform::ByteView response);

/// Whether the authority of a token that a received signature carries passes the checks that
/// stampOf() makes of a new one's, except that its certificate need only be one whose issuer is in
/// the installed CA list: a token outlives the certificate that signed it. False, never a failure,
/// when a check fails, as it does for every token when the CA list could not be loaded.
bool isTrustedCarriedStamp(platform::ByteView token);

}  // namespace components::toolkit
