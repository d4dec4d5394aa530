// Montgomery multiplication and squaring of 16 limbs, the primes of RSA-2048, with MULX, ADCX and
// ADOX. The running sum stays in a window of eight registers that moves up by one limb with each
// row, so that only finished limbs go to memory. Need cpu().adx; straight-line code, so no branch
// or address depends on a value. The results are those of Montgomery<16>.
#pragma once

#include "cryptomodule/bigint/adx_montgomery.h"

namespace cryptomodule {

#if ZEVRA_BIGINT_ADX
inline constexpr size_t kAdxWindowWidth = 16;

void adxWindowMultiply(Limb* out, const Limb* a, const Limb* b, const MontgomeryModulus& modulus);
void adxWindowSquare(Limb* out, const Limb* a, const MontgomeryModulus& modulus);
#endif

}  // namespace cryptomodule
