// The time that a test of a large or hostile input may take. Work that grows faster than its input
// takes many times such a bound; a sanitized build runs everything several times slower, so its
// bounds are wider.
#pragma once

#include <chrono>

namespace test {

#ifdef ZEVRA_SANITIZED
inline constexpr int kSlowdown = 10;
#else
inline constexpr int kSlowdown = 1;
#endif

constexpr std::chrono::seconds timeBound(std::chrono::seconds bound) {
    return bound * kSlowdown;
}

}  // namespace test
