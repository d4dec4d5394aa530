// The error codes of certificates and revocation lists, beside the general ones of exceptions.h.
#pragma once

namespace pkitoolkit {

inline constexpr int kBundleMalformed = 3001;
inline constexpr int kExtensionsMissing = 3002;
inline constexpr int kIdentityDataMissing = 3005;
inline constexpr int kUserInfoMissing = 3006;
// For a certificate without KeyUsage; one that has it, but not as critical, gets 3008.
inline constexpr int kKeyUsageMissing = 3007;
inline constexpr int kKeyUsageNotCritical = 3008;
inline constexpr int kCertificateSignatureInvalid = 3009;
inline constexpr int kIssuerNameDiffers = 3010;
inline constexpr int kCertificateNotYetValid = 3011;
inline constexpr int kCertificateExpired = 3012;
inline constexpr int kPoliciesMissing = 3013;
inline constexpr int kPolicyNotAllowed = 3014;
inline constexpr int kCertificateRevoked = 3015;
inline constexpr int kCrlSignatureInvalid = 3017;
inline constexpr int kCrlExpired = 3018;
// From the `X509CRL` getters that copy an extension's value, for a list with no extensions at all.
// A list that lacks just the one asked for gives an empty value and false.
inline constexpr int kCrlExtensionsMissing = 3019;
inline constexpr int kCertificateUnreadable = 3021;

}  // namespace pkitoolkit
