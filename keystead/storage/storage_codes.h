// The manager's result codes that the storage classes return and record. Pages see these numbers.
#pragma once

#include <string>

namespace keystead::storage {

enum StorageCode : int {
    kSuccess = 0,
    kInitFailed = 9000,
    kVerificationFailed = 9013,
    kCertNotLoaded = 9015,
    kRootNotDownloaded = 9023,
    kCaCertNotFound = 9024,
    kNotTheNationalRoot = 9025,
    kCertExpired = 9026,
    kCertOnHold = 9027,
    kCertRevoked = 9028,

    kCardLibraryNotLoaded = 9500,
    kLibraryNotUnloaded = 9501,
    kWrongPassword = 9502,
    kKeyNotRead = 9503,
    kKeyNotWritten = 9504,
    kWrongCardPin = 9505,
    kNoCertOnCard = 9506,
    kNoIssuer = 9507,
    kNoSubject = 9508,
    kNoKeyUsage = 9509,
    kNoCommonName = 9510,
    kNoPolicy = 9511,
    kNoValidity = 9512,
    kNoVersion = 9513,
    kNoSerialNumber = 9514,
    kNoSignatureAlgorithm = 9515,
    kNoPublicKey = 9516,
    kNoCrlDistributionPoint = 9517,
    kConfigFileNotSet = 9519,
    kCertNotRead = 9521,
    kCertNotWritten = 9522,
    kPfxNotRead = 9523,
    kWrongPfxPassword = 9524,
    kPfxNotWritten = 9525,
    kCertNotDeleted = 9526,
    kKeyNotDeleted = 9527,
    kHashFailed = 9528,
    kMalformedCert = 9529,
    kKeyNotEncrypted = 9530,
    kKeyNotDecrypted = 9531,
    kDriverNotLoaded = 9532,
    kWrongTokenPin = 9533,
    kNoCertOnToken = 9534,
    kTokenFull = 9535,
    kSessionNotOpened = 9536,
    kSessionNotClosed = 9537,
    kNoSuchPair = 9541,
    kNoToken = 9543,
    kNoSlotList = 9544,
    kTokenLoginFailed = 9545,
    kNoMatchingCert = 9547,
};

// The CP949 text that is recorded with a code; empty for one that is only returned.
std::string textOf(int code);

// kCertExpired, kCertOnHold or kCertRevoked for those results of a verification; else kSuccess.
int statusCodeOf(int verificationResult);
// What is recorded when a token's certificates cannot be counted.
int countFailureCodeOf(int toolkitResult);

}  // namespace keystead::storage
