// The error codes of PKCS #11 tokens, beside the general ones of exceptions.h.
#pragma once

namespace pkitoolkit {

inline constexpr int kTokenObjectExists = 7701;
inline constexpr int kTokenObjectNotFound = 7702;
inline constexpr int kCryptokiNotInitialized = 7703;
inline constexpr int kTokenInfoUnavailable = 7704;
inline constexpr int kTokenSessionNotOpened = 7706;
inline constexpr int kTokenSessionNotClosed = 7707;
inline constexpr int kTokenLoginFailed = 7708;
inline constexpr int kTokenLogoutFailed = 7709;
inline constexpr int kTokenPinNotChanged = 7710;
inline constexpr int kTokenNotInitialized = 7711;
inline constexpr int kTokenPinNotInitialized = 7712;
inline constexpr int kTokenKeyPairNotGenerated = 7713;
inline constexpr int kTokenSecretKeyNotGenerated = 7714;
inline constexpr int kTokenCertificateNotStored = 7715;
inline constexpr int kTokenPublicKeyNotStored = 7716;
inline constexpr int kTokenPrivateKeyNotStored = 7717;
inline constexpr int kTokenRandomNotStored = 7718;
inline constexpr int kTokenSigningFailed = 7719;
inline constexpr int kTokenVerificationFailed = 7720;
inline constexpr int kTokenEncryptionFailed = 7721;
inline constexpr int kTokenDecryptionFailed = 7722;
inline constexpr int kTokenAttributeUnreadable = 7723;
inline constexpr int kTokenAttributeUnsuitable = 7724;
inline constexpr int kTokenObjectNotDeleted = 7725;
inline constexpr int kTokenMechanismsUnavailable = 7726;
inline constexpr int kTokenImportFailed = 7728;
inline constexpr int kDriverListUnreadable = 7729;
inline constexpr int kDriverUnusable = 7731;
inline constexpr int kDriverFileChanged = 7732;
inline constexpr int kDistributionListUnreadable = 7733;
inline constexpr int kDistributionListNotDownloaded = 7734;
inline constexpr int kDistributionListNotVerified = 7735;
inline constexpr int kProgramListUnreadable = 7737;
inline constexpr int kProgramListNotVerified = 7738;
inline constexpr int kDistributionRootInvalid = 7739;
inline constexpr int kTokenIdentityUnreadable = 7740;
inline constexpr int kTokenAlgorithmUnsupported = 7742;
inline constexpr int kTokenMemoryLow = 7743;

}  // namespace pkitoolkit
