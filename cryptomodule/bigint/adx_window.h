// Montgomery multiplication with MULX, ADCX and ADOX for the primes of RSA-2048, 3072 and 4096
// (16, 24 and 32 limbs). The running sum stays in a window of eight registers that moves up by
// one limb with each row, so that only finished limbs go to memory. Need cpu().adx; straight-line
// code, so no branch or address depends on a value. The results are those of Montgomery<Width>.
#pragma once

#include "cryptomodule/bigint/adx_montgomery.h"

namespace cryptomodule {

#if ZEVRA_BIGINT_ADX
// For a Width of 16, 24 or 32.
template <size_t Width>
void adxWindowMultiply(Limb* out, const Limb* a, const Limb* b, const MontgomeryModulus& modulus);

void adxWindowSquare16(Limb* out, const Limb* a, const MontgomeryModulus& modulus);

// out := sum / R modulo the modulus, for a sum of 2 * Width limbs below modulus * R. For a Width
// of 24 or 32.
template <size_t Width>
void adxWindowReduce(Limb* out, const Limb* sum, const MontgomeryModulus& modulus);

// The limbs that the window holds; the widths of the reduction in loops are multiples of it.
inline constexpr size_t kWindowLimbs = 8;

// The same in loops, for any width that is a multiple of kWindowLimbs, from 16 limbs to
// kMaxModulusWidth. The sum, of twice the width, is overwritten.
void adxWindowReduceInPlace(Limb* out, Limb* sum, const MontgomeryModulus& modulus);
#endif

}  // namespace cryptomodule
