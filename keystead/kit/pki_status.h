// The PKIStatusInfo with which CMP (RFC 4210) and time-stamp (RFC 3161) servers answer.
#pragma once

#include <string>
#include <vector>

#include "keystead/kit/byte_string.h"

namespace keystead::kit {

struct PkiStatus {
    static constexpr int kAccepted = 0;
    static constexpr int kGrantedWithMods = 1;

    int code = kAccepted;
    std::vector<std::string> texts;

    // Throws kit::Error.
    static PkiStatus decode(ByteView encoding);

    bool accepted() const { return code == kAccepted; }
    std::string firstText() const { return texts.empty() ? "" : texts.front(); }
};

// The texts of a DER PKIFreeText, as CP949.
std::vector<std::string> readFreeText(ByteView encoding);

}  // namespace keystead::kit
