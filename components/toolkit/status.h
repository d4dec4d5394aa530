// The failures of the signing toolkit, beside those that all components share. Pages see the
// numbers, which docs/toolkit-formats.md lists.
#pragma once

#include "components/shared/failure.h"

namespace components::toolkit {

enum Status : int16_t {
    kUnsupportedAlgorithm = 101,
    kWrongKey = 102,
    kNoSymmetricKey = 103,
    kNoPeerCertificate = 104,
    kBadRecipient = 105,
    kNotBase64 = 106,
    kNoSuchItem = 107,
    kUnsupported = 108,

    kMalformedMessage = 110,
    kNoSigner = 111,
    kNoSignerCertificate = 112,
    kWrongSignature = 113,
    kSigningFailed = 114,
    kEnvelopingFailed = 115,
    kNotForThisKey = 116,
    kEncryptionFailed = 117,
    kDecryptionFailed = 118,
    kTimeStampFailed = 119,
    kWrongTimeStamp = 120,
    kNoTimeStampAuthority = 121,
    kBadDirectoryUrl = 122,
    kDirectoryFailed = 123,

    kRevoked = 141,
    kCertificateOutsideValidity = 142,
    kUntrustedCertificate = 143,
};

/// Throws Failure with the status's text.
[[noreturn]] void fail(Status status, const std::string& detail = {});

inline void require(bool condition, Status status, const char* detail = "") {
    if (!condition) {
        fail(status, detail);
    }
}

}  // namespace components::toolkit
