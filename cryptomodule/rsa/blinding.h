// The blinding of an RSA key's private operation: the input is multiplied by r^e before the
// exponentiation and the result by 1 / r after it, for a secret random r, so that the time and
// power of the exponentiation tell nothing of the input that a caller chose.
//
// Drawing r, inverting it and raising it to e cost a tenth of a 2048-bit signature, so each key
// keeps a pair (r^e, 1 / r) with its modulus's set-up. Each use takes the pair and leaves its
// square, (r^2e, 1 / r^2), which blinds as well and is no more known to an observer. A pair is
// drawn afresh after kBlindingUses uses, for another e, and in a process other than the one that
// drew it: a child of fork() shares its parent's memory, and the two would otherwise blind with
// the same factors. A mutex hands out each pair once, so threads never share one.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <mutex>
#include <optional>

#include "cryptomodule/bigint/modulus.h"

namespace cryptomodule::rsa {

inline constexpr uint32_t kBlindingUses = 32;

struct BlindingPair {
    Natural factor;   // r^e modulo n.
    Natural inverse;  // 1 / r modulo n.
};

class Blinding {
public:
    // A pair that no other call, in this process or another, is given. Throws the random
    // source's error, or CRYPT_ERR_NOT_COPRIME for an r that shares a factor with n.
    BlindingPair take(const Modulus& n, const Natural& e);

private:
    bool fresh(const Natural& e) const;
    void draw(const Modulus& n, const Natural& e);

    std::mutex mutex_;
    std::optional<BlindingPair> pair_;
    Natural e_;
    uint32_t uses_ = 0;
    pid_t process_ = 0;
    uint64_t forks_ = 0;
};

}  // namespace cryptomodule::rsa
