// The error codes of OCSP, beside the general ones of exceptions.h.
#pragma once

namespace pkitoolkit {

inline constexpr int kAuthorityInfoAccessMissing = 3020;
inline constexpr int kStatusRequestNotEncoded = 6001;
inline constexpr int kStatusRequestMalformed = 6002;
inline constexpr int kStatusResponseNotEncoded = 6003;
inline constexpr int kStatusResponseMalformed = 6004;
inline constexpr int kServiceLocatorNotEncoded = 6005;
inline constexpr int kAcceptableResponsesNotEncoded = 6006;
inline constexpr int kBasicResponseMalformed = 6007;
inline constexpr int kArchiveCutoffMalformed = 6008;
inline constexpr int kResponseDataNotEncoded = 6009;
inline constexpr int kRequestDataNotEncoded = 6010;
inline constexpr int kServiceLocatorMalformed = 6011;
inline constexpr int kBasicResponseNotEncoded = 6012;
inline constexpr int kAcceptableResponsesMalformed = 6013;
// No failure: the result of a `readOCSPResponse` that succeeded.
inline constexpr int kStatusResponsePrinted = 6015;

}  // namespace pkitoolkit
