// The two ways in which DSA, KCDSA and ECDSA come by their per-signature value. `trySign` takes
// it and returns an optional signature; having none in the end throws the signature error.
#pragma once

#include <optional>
#include <utility>

#include "cryptomodule/bigint/random_natural.h"
#include "cryptomodule/core/error.h"

namespace cryptomodule {

// Uses the caller's nonce once or, given none, draws nonces uniformly from 1 to order - 1.
template <typename TrySign>
auto signWithNonce(const std::optional<Natural>& given, const Natural& order, TrySign trySign) {
    // With sound parameters even a second attempt is out of the question.
    constexpr int kMaxAttempts = 64;
    for (int attempt = 0; attempt < (given ? 1 : kMaxAttempts); ++attempt) {
        if (auto signature = trySign(given ? *given : randomBelow(order))) {
            return std::move(*signature);
        }
    }
    throw Error(CRYPT_ERR_SIGNATURE);
}

}  // namespace cryptomodule
