// The object identifiers that the certificate management messages and flows name.
#pragma once

namespace pkitoolkit::cmp {

// Holds object identifiers in dotted form as character arrays, ready for calls that take text.
// Compare one through `std::string` or `std::string_view`, since `==` between two arrays compares
// their addresses and not their characters.
inline constexpr char kPasswordBasedMac[] = "1.2.840.113533.7.66.13";
inline constexpr char kHmacSha1[] = "1.3.6.1.5.5.8.1.2";
inline constexpr char kSha1[] = "1.3.14.3.2.26";
inline constexpr char kSha256[] = "2.16.840.1.101.3.4.2.1";
inline constexpr char kSha1WithRsa[] = "1.2.840.113549.1.1.5";
inline constexpr char kSha256WithRsa[] = "1.2.840.113549.1.1.11";
inline constexpr char kCaProtEncCert[] = "1.3.6.1.5.5.7.4.1";
inline constexpr char kOldCertId[] = "1.3.6.1.5.5.7.5.1.5";
inline constexpr char kEncryptedVid[] = "1.2.410.200004.10.1.1.2";
inline constexpr char kKisaHsm[] = "1.2.410.200004.10.1.2";

}  // namespace pkitoolkit::cmp
