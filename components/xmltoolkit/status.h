// The failures of the XML toolkit, beside those that all components share. Pages see the numbers.
#pragma once

#include "components/shared/failure.h"

namespace components::xmltoolkit {

enum Status : int16_t {
    kUnknownSignType = 101,
    kUnknownMedium = 102,
    kNothingSigned = 103,

    kBadCharacter = 110,
    kMalformedXml = 111,
    kTooLarge = 112,
    kNotAnInvoice = 113,

    kOutsideProfile = 120,
    kAltered = 121,
    kWrongSignature = 122,
    kUnfitKey = 123,

    kWrongRValue = 130,
};

/// Throws Failure with the status's text.
[[noreturn]] void fail(Status status, const std::string& detail = {});

inline void require(bool condition, Status status, const char* detail = "") {
    if (!condition) {
        fail(status, detail);
    }
}

}  // namespace components::xmltoolkit
