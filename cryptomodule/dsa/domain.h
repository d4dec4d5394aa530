// What DSA and KCDSA have in common: g generates the subgroup of prime order q modulo p.
#pragma once

#include "cryptomodule/bigint/natural.h"

namespace cryptomodule {

struct DsaDomain {
    Natural p;
    Natural q;
    Natural g;
};

struct GeneratedDomain {
    DsaDomain domain;
    uint32_t counter;  // Where the search from the seed ended.
};

inline constexpr size_t kMaxGeneratedDomainBits = 4096;

}  // namespace cryptomodule
