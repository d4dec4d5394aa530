// Object identifiers, in the dotted form that the kit uses throughout.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace keystead::kit {

using Oid = std::string_view;

// The toolkit API's form: a blank (or another separator) between the arcs.
inline std::string oidText(Oid dotted, char separator = ' ') {
    std::string text(dotted);
    std::replace(text.begin(), text.end(), '.', separator);
    return text;
}

namespace oids {

inline constexpr Oid kMd5 = "1.2.840.113549.2.5";
inline constexpr Oid kSha1 = "1.3.14.3.2.26";
inline constexpr Oid kSha224 = "2.16.840.1.101.3.4.2.4";
inline constexpr Oid kSha256 = "2.16.840.1.101.3.4.2.1";
inline constexpr Oid kSha384 = "2.16.840.1.101.3.4.2.2";
inline constexpr Oid kSha512 = "2.16.840.1.101.3.4.2.3";
inline constexpr Oid kHas160 = "1.2.410.200004.1.2";
inline constexpr Oid kHmacSha1 = "1.3.6.1.5.5.8.1.2";

inline constexpr Oid kRsa = "1.2.840.113549.1.1.1";
inline constexpr Oid kDsa = "1.2.840.10040.4.1";
inline constexpr Oid kDh = "1.2.840.10046.2.1";
inline constexpr Oid kEc = "1.2.840.10045.2.1";
inline constexpr Oid kKisaEc = "1.2.410.200004.1.100.2.1";
inline constexpr Oid kKcdsa = "1.2.410.200004.1.1";
inline constexpr Oid kKcdsa1 = "1.2.410.200004.1.21";

inline constexpr Oid kRsaWithMd2 = "1.2.840.113549.1.1.2";
inline constexpr Oid kRsaWithMd4 = "1.2.840.113549.1.1.3";
inline constexpr Oid kRsaWithMd5 = "1.2.840.113549.1.1.4";
inline constexpr Oid kRsaWithSha1 = "1.2.840.113549.1.1.5";
inline constexpr Oid kRsaWithSha224 = "1.2.840.113549.1.1.14";
inline constexpr Oid kRsaWithSha256 = "1.2.840.113549.1.1.11";
inline constexpr Oid kRsaWithSha384 = "1.2.840.113549.1.1.12";
inline constexpr Oid kRsaWithSha512 = "1.2.840.113549.1.1.13";
inline constexpr Oid kRsaWithHas160 = "1.2.410.200004.1.20";
inline constexpr Oid kDsaWithSha1 = "1.2.840.10040.4.3";
inline constexpr Oid kDsaWithSha256 = "2.16.840.1.101.3.4.3.2";
inline constexpr Oid kEcdsaWithSha1 = "1.2.840.10045.4.1";
inline constexpr Oid kEcdsaWithSha256 = "1.2.840.10045.4.3.2";
inline constexpr Oid kEcdsaWithSha384 = "1.2.840.10045.4.3.3";
inline constexpr Oid kEcdsaWithSha512 = "1.2.840.10045.4.3.4";
inline constexpr Oid kKcdsaWithHas160 = "1.2.410.200004.1.8";
inline constexpr Oid kKcdsaWithSha1 = "1.2.410.200004.1.9";
inline constexpr Oid kKcdsa1WithHas160 = "1.2.410.200004.1.22";
inline constexpr Oid kKcdsa1WithSha1 = "1.2.410.200004.1.23";
inline constexpr Oid kKcdsa1WithSha256 = "1.2.410.200004.1.38";

inline constexpr Oid kDesCbc = "1.3.14.3.2.7";
inline constexpr Oid kTripleDesCbc = "1.2.840.113549.3.7";
inline constexpr Oid kRc2Cbc = "1.2.840.113549.3.2";
inline constexpr Oid kAes128Cbc = "2.16.840.1.101.3.4.1.2";
inline constexpr Oid kSeedCbc = "1.2.410.200004.1.4";
inline constexpr Oid kSeedCbcWithSha1 = "1.2.410.200004.1.15";
// Not the identifier of RFC 5794: stored keys and peers use this one.
inline constexpr Oid kAriaCbc = "1.2.410.200004.5.100.2.1";
inline constexpr Oid kPbkdf2 = "1.2.840.113549.1.5.12";
inline constexpr Oid kPbes2 = "1.2.840.113549.1.5.13";

inline constexpr Oid kData = "1.2.840.113549.1.7.1";
inline constexpr Oid kSignedData = "1.2.840.113549.1.7.2";
inline constexpr Oid kEnvelopedData = "1.2.840.113549.1.7.3";
inline constexpr Oid kSignedAndEnvelopedData = "1.2.840.113549.1.7.4";
inline constexpr Oid kEncryptedData = "1.2.840.113549.1.7.6";
inline constexpr Oid kContentType = "1.2.840.113549.1.9.3";
inline constexpr Oid kMessageDigest = "1.2.840.113549.1.9.4";
inline constexpr Oid kSigningTime = "1.2.840.113549.1.9.5";

inline constexpr Oid kSubjectKeyId = "2.5.29.14";
inline constexpr Oid kKeyUsage = "2.5.29.15";
inline constexpr Oid kSubjectAltName = "2.5.29.17";
inline constexpr Oid kIssuerAltName = "2.5.29.18";
inline constexpr Oid kBasicConstraints = "2.5.29.19";
inline constexpr Oid kNameConstraints = "2.5.29.30";
inline constexpr Oid kCrlDistributionPoints = "2.5.29.31";
inline constexpr Oid kCertificatePolicies = "2.5.29.32";
inline constexpr Oid kAnyPolicy = "2.5.29.32.0";
inline constexpr Oid kPolicyMappings = "2.5.29.33";
inline constexpr Oid kAuthorityKeyId = "2.5.29.35";
inline constexpr Oid kPolicyConstraints = "2.5.29.36";
inline constexpr Oid kExtendedKeyUsage = "2.5.29.37";
inline constexpr Oid kFreshestCrl = "2.5.29.46";
inline constexpr Oid kInhibitAnyPolicy = "2.5.29.54";
inline constexpr Oid kAuthorityInfoAccess = "1.3.6.1.5.5.7.1.1";
inline constexpr Oid kSubjectInfoAccess = "1.3.6.1.5.5.7.1.11";
inline constexpr Oid kProcuration = "1.3.36.8.3.2";
inline constexpr Oid kOcsp = "1.3.6.1.5.5.7.48.1";
inline constexpr Oid kCaIssuers = "1.3.6.1.5.5.7.48.2";

inline constexpr Oid kIdentifyData = "1.2.410.200004.10.1.1";
inline constexpr Oid kVid = "1.2.410.200004.10.1.1.1";
inline constexpr Oid kEncryptedVid = "1.2.410.200004.10.1.1.2";
inline constexpr Oid kRandomNumber = "1.2.410.200004.10.1.1.3";

}  // namespace oids
}  // namespace keystead::kit
