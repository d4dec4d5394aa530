// The error codes of time stamps, beside the general ones of exceptions.h.
#pragma once

namespace pkitoolkit {

inline constexpr int kSigningCertificateNotEncoded = 1;
inline constexpr int kSigningCertificateMalformed = 2;
inline constexpr int kStampRequestNotEncoded = 6501;
inline constexpr int kStampRequestMalformed = 6502;
inline constexpr int kStampResponseNotEncoded = 6503;
inline constexpr int kStampResponseRefused = 6504;
inline constexpr int kTokenInfoMalformed = 6505;
inline constexpr int kTokenInfoNotEncoded = 6506;
inline constexpr int kStampTokenMalformed = 6509;
inline constexpr int kStampNotVerified = 6510;

}  // namespace pkitoolkit
