// How the components that pages reach report what they could not do. Pages see the numbers, which
// docs/toolkit-formats.md lists; those from 100 on belong to each component.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace components {

enum SharedStatus : int16_t {
    kInternalError = 1,
    kCancelled = 2,

    kNoSuchCertificate = 10,
    kWrongPassword = 11,
    kMediumFailed = 12,
    kNothingSelected = 13,
    kUnusableKey = 14,
    kOutsideValidity = 15,
    kNoKeyManagementPair = 16,
    kNoIdentityRandom = 17,
    kKeyNotExportable = 18,
    kBadCertificate = 19,
    kKeyFileNotRead = 20,

    kPathNotAllowed = 30,
    kFileNotRead = 31,
    kFileNotWritten = 32,
};

/// what() is the CP949 text for the page.
class Failure : public std::runtime_error {
public:
    /// With the status's own text, and `detail` behind it in brackets.
    explicit Failure(SharedStatus status, const std::string& detail = {});
    Failure(int16_t status, const std::string& text, const std::string& detail);

    int16_t status() const { return status_; }

private:
    int16_t status_;
};

}  // namespace components
