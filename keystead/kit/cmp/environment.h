// The issuing parameters that a CA sends as the free text of its GENP.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace keystead::kit::cmp {

struct KeyParameters {
    std::string algorithm;
    int bits = 0;
};

struct CaEnvironment {
    struct OtherType {
        std::string name;
        KeyParameters key;
    };

    KeyParameters key;
    std::string certificates;  // "sign", "km" or "both"
    bool caMakesKmKey = false;
    std::string idn;
    std::vector<OtherType> otherTypes;

    // Each item is "key=value$"; what follows the last "$" is ignored. Throws kit::Error.
    static CaEnvironment parse(std::string_view text);

    bool issuesSign() const { return certificates == "sign" || certificates == "both"; }
    bool issuesKm() const { return certificates == "km" || certificates == "both"; }
    bool subscriberMakesKmKey() const { return issuesKm() && !caMakesKmKey; }
};

}  // namespace keystead::kit::cmp
