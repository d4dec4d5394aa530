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

/// Checks the authority of a token that a received signature carries as stampOf() checks that of
/// a new one, except that its certificate need only lead to a CA of the installed list: a token
/// outlives the certificate that signed it. kWrongTimeStamp when it fails.
void checkCarriedStamp(platform::ByteView token);

}  // namespace components::toolkit
