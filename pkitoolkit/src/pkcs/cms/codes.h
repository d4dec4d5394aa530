// The error codes of CMS messages and signed registration files. The general ones are in
// util/exceptions.h.
#pragma once

namespace pkitoolkit::cms {

inline constexpr int kOtherContentType = 4001;
inline constexpr int kContentMissing = 4005;
inline constexpr int kSignerCertificateMissing = 4006;
inline constexpr int kSignerMissing = 4007;
inline constexpr int kMessageDigestMissing = 4008;
inline constexpr int kSigningTimeMissing = 4009;
inline constexpr int kEncryptedContentMissing = 4011;
inline constexpr int kNoSuchRecipient = 4012;
inline constexpr int kWrongKeyLength = 4013;
inline constexpr int kWrongIvLength = 4014;
inline constexpr int kNoSuchSigner = 4016;
inline constexpr int kUnsignedAttributesAbsent = 4017;
inline constexpr int kUnsignedAttributesEmpty = 4018;
inline constexpr int kNoSuchUnsignedAttribute = 4019;
inline constexpr int kSignedAttributesAbsent = 4020;
inline constexpr int kSignedAttributesEmpty = 4021;
inline constexpr int kNoSuchSignedAttribute = 4022;
inline constexpr int kNoSuchSignedValue = 4023;
inline constexpr int kNoSuchUnsignedValue = 4024;
inline constexpr int kIndexPastEnd = 4025;
inline constexpr int kContentDigestDiffers = 4027;
inline constexpr int kSignatureInvalid = 4028;

inline constexpr int kSignedDataMissing = 4101;
inline constexpr int kPasswordMissing = 4103;
inline constexpr int kOutsideValidity = 4104;
inline constexpr int kFileNameMissing = 4105;
inline constexpr int kFileTimeMissing = 4106;
inline constexpr int kRegistrationFailed = 4107;

}  // namespace pkitoolkit::cms
