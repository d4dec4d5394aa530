// The known-answer tests of the public-key algorithms. Each says whether it passed, and may throw
// when memory runs out.
#pragma once

namespace cryptomodule {

bool rsaKnownAnswer();
bool ecdsaKnownAnswer();
bool kcdsaKnownAnswer();

}  // namespace cryptomodule
