// The result codes of the client toolkit API. Pages and the client log show these numbers.
#pragma once

#include <string>

namespace keystead::cltk {

// Every enumerator has its value written out, so a new one can be put anywhere without shifting
// the rest; the gaps, such as 1006 to 1012, are part of the numbering. With int as its unscoped
// base, a code converts by itself where an int is wanted, as in standardText(). Success is 0.
enum CLTK_ERRCODE : int {
    kOk = 0,

    // The context and arguments
    kErrContextExists = 1000,
    kErrNoContext = 1001,
    kErrOutOfMemory = 1002,
    kErrNoHomeFolder = 1003,
    // The time-stamp functions also give this for a port of 0 and for text buffers that are too
    // small, where kErrBufferTooSmall might be expected, and objectAt() gives it for a negative
    // index. The accompanying text tells these cases apart.
    kErrBadArgument = 1004,
    kErrBufferTooSmall = 1005,
    kErrNoErrorText = 1006,
    // Validation needs the configuration path in the context. This is tested before the trusted
    // roots, so it wins when both are lacking.
    kErrNoConfigFile = 1012,
    // Given for a CA-only or end-only scope, an OCSP URL set for validation, and any ARL or CRL
    // passed in by the caller.
    kErrServerOnlySetting = 1013,
    kErrServerTimeOut = 1017,

    // Certificates, validation, CRLs and OCSP
    kErrBadCertificate = 1500,
    kErrNoCertificateLoaded = 1501,
    // An OCSP status check ends with this when it was given no URL and the certificate has no
    // authority information access extension to take one from.
    kErrNoSuchExtension = 1502,
    kErrNoCrlDistributionPoint = 1503,
    kErrBadCrlDistributionPoint = 1504,
    kErrPathNotBuilt = 1506,
    // Raised when the context holds no root set at all. addTrustedRoot() also borrows its standard
    // text to complain about an empty certificate.
    kErrNoTrustedRoot = 1507,
    kErrBadTrustedRoots = 1508,
    kErrRootNotTrusted = 1511,
    kErrBadTrustList = 1512,
    kErrTrustListNotYetValid = 1513,
    kErrTrustListExpired = 1514,
    kErrNoTrustListSigner = 1515,
    kErrTrustListNotFromRoot = 1516,
    kErrPathInvalid = 1517,
    kErrPathValidityPeriod = 1518,
    kErrPathKeyUsage = 1519,
    kErrPathBasicConstraints = 1520,
    kErrPathNameConstraints = 1521,
    kErrPathPolicy = 1522,
    kErrCertificateOnHold = 1524,
    kErrCertificateRevoked = 1525,
    // Like a revocation, this is a finding about the certificate and not a failure of the check,
    // so it is held back until the responder's own certificate has been validated.
    kErrOcspStatusUnknown = 1526,
    kErrOcspConnect = 1527,
    kErrOcspSend = 1528,
    kErrOcspReceive = 1529,
    kErrBadCrl = 1530,
    kErrCrlNotYetValid = 1531,
    kErrCrlExpired = 1532,
    kErrOcspRequestNotBuilt = 1533,
    kErrOcspStatusMissing = 1534,
    kErrOcspRefused = 1535,
    // Time stamps use this for a nonce other than the one sent; a hash that differs is
    // kErrTimeStampMismatch.
    kErrResponseMismatch = 1536,
    kErrIssuerListNotBuilt = 1537,
    kErrIssuerPathNotFound = 1538,
    kErrNoOcspResponder = 1539,

    // Private keys
    kErrBadPrivateKey = 2000,
    kErrBadEncryptedKey = 2001,
    kErrKeyNotEncrypted = 2002,
    kErrKeyPairMismatch = 2003,
    kErrWrongKeyPassword = 2004,

    // Storage media and their libraries
    kErrFileRead = 2500,
    kErrFileWrite = 2501,
    kErrEmptyContent = 2502,
    kErrCertificateWrite = 2503,
    kErrCertificateRead = 2504,
    kErrCertificateDelete = 2505,
    kErrKeyWrite = 2506,
    kErrKeyRead = 2507,
    kErrKeyDelete = 2508,
    kErrLibraryAlreadyLoaded = 2509,
    kErrLibraryLoad = 2510,
    kErrLibraryUnload = 2511,
    kErrLibraryFunctionMissing = 2512,
    kErrNoLibraryLoaded = 2513,
    kErrNoCard = 2514,
    kErrWrongCardPin = 2515,
    kErrCardRandomWrite = 2518,
    kErrCardRandomRead = 2519,
    kErrCardRandomDelete = 2520,
    kErrCardFileNotFound = 2525,
    kErrCardIdentityRead = 2526,

    // CMS
    kErrNotForSigning = 3000,
    kErrNotForEncryption = 3001,
    kErrSignedDataNotBuilt = 3002,
    kErrBadSignedData = 3003,
    kErrBadTime = 3004,
    kErrNoSignerCertificate = 3005,
    kErrEnvelopedDataNotBuilt = 3006,
    kErrBadEnvelopedData = 3007,
    kErrBadRecipientSet = 3008,
    kErrBadCertificateInSet = 3009,
    kErrSignedAndEnvelopedNotBuilt = 3010,
    kErrBadSignedAndEnveloped = 3011,
    kErrBadSignerInfos = 3012,
    kErrNotARecipient = 3013,

    // The identity check
    kErrNoIdentityRandom = 3500,
    // The certificate has no VID to compare with. When it has one that the number and random value
    // do not give, the code is kErrNotTheOwner.
    kErrNoIdentityData = 3501,
    kErrNotTheOwner = 3502,

    // CMP
    kErrGenmNotBuilt = 4000,
    kErrBadGenp = 4001,
    kErrIrNotBuilt = 4002,
    kErrBadIp = 4003,
    kErrKurNotBuilt = 4004,
    kErrBadKup = 4005,
    kErrRrNotBuilt = 4006,
    kErrBadRp = 4007,
    kErrConfNotBuilt = 4008,
    kErrCmpSend = 4010,
    kErrCmpReceive = 4011,
    kErrCmpRefused = 4012,
    kErrSpecialCertificateIssued = 4013,
    kErrKrrNotBuilt = 4014,
    kErrBadKrp = 4015,
    kErrPopNotBuilt = 4017,
    kErrCaConnect = 4018,
    kErrCaTimeOut = 4019,

    // PKCS #12
    kErrPfxNotBuilt = 4500,
    kErrBadPfx = 4501,
    kErrBadCertificateSet = 4502,
    kErrBadKeySet = 4503,
    kErrPairCountMismatch = 4504,
    kErrWrongPfxPassword = 4505,

    // Cryptography
    kErrUnsupportedCipher = 5000,
    kErrRandomFailed = 5001,
    kErrWrongKeyLength = 5002,
    kErrWrongIvLength = 5003,
    kErrNoSessionKey = 5004,
    kErrEncryptionFailed = 5005,
    kErrDecryptionFailed = 5006,
    // CLTK_TSP_VerifyToken() gives this when the token's imprint uses an algorithm outside its
    // table, because it then cannot compute the hash to compare.
    kErrUnsupportedDigest = 5007,
    kErrSigningFailed = 5008,
    kErrWrongSignature = 5009,
    kErrDigestFailed = 5010,
    kErrUnsupportedMac = 5011,
    kErrMacFailed = 5012,
    kErrWrongMac = 5013,
    kErrUnsupportedKeyKind = 5014,
    kErrKeyGenerationFailed = 5015,
    kErrUnsupportedKeyAlgorithm = 5016,
    kErrKeyNotRecovered = 5017,
    kErrKeyPairGenerationFailed = 5018,

    // Base64 and PEM
    kErrBase64Encode = 5500,
    kErrBase64Decode = 5501,
    kErrPemEncode = 5502,
    kErrPemDecode = 5503,

    // Directories and configuration
    kErrBadUrl = 6000,
    kErrUnsupportedScheme = 6001,
    kErrLdapInit = 6002,
    kErrLdapBind = 6003,
    kErrLdapOption = 6004,
    kErrLdapSearch = 6005,
    kErrLdapNoEntry = 6006,
    kErrLdapNoValues = 6007,
    kErrNotPublished = 6008,
    kErrUnsupportedKind = 6009,
    kErrNoCrlFetched = 6010,
    kErrHttpFetch = 6014,
    kErrConfigUnreadable = 6015,
    kErrConfigKeyMissing = 6016,
    kErrNoDirectoryForIssuer = 6017,
    kErrNoIssuerCertificate = 6018,
    kErrHttpBadData = 6019,

    // Display and object sets
    kErrUnknownCertificateType = 7000,
    // For a set that cannot be read; a failure to encode one is kErrObjectSetNotBuilt.
    kErrBadObjectSet = 7500,
    kErrObjectSetNotBuilt = 7501,
    kErrIndexOutOfRange = 7502,
    kErrDifferentDn = 7503,

    // PKCS #11 tokens
    kErrSessionClosed = 8021,
    kErrBadDriverVerificationData = 8022,
    kErrDriverIntegrity = 8023,
    kErrNotLoggedIn = 8024,
    kErrDriverNotListed = 8026,
    kErrNoSession = 8027,
    kErrDriverPathsIncomplete = 8029,

    // Time stamps
    kErrTimeStampRequestNotBuilt = 8500,
    // This code and the next two travel together in the time-stamp client and tell at which stage
    // the exchange broke off.
    kErrTsaConnect = 8501,
    kErrTsaSend = 8502,
    kErrTsaReceive = 8503,
    kErrBadTimeStampResponse = 8504,
    // Covers a refusing status and also an accepting one that comes without a token. The text is
    // filled in with the server's status code and messages.
    kErrTimeStampRefused = 8505,
    kErrTimeStampMismatch = 8506,
    kErrTimeStampPolicyMismatch = 8507,
    kErrBadTimeStampToken = 8508,
    // Told apart from kErrBadTimeStampToken only when a token's fields are read out;
    // CLTK_TSP_VerifyToken() decodes under that one code.
    kErrNoTsaCertificate = 8509,
};

// The CP949 text that usually goes with a code, which may be a pattern for platform::format().
// Empty for a code whose text depends on the place of the failure.
std::string standardText(int code);

}  // namespace keystead::cltk
