// Montgomery multiplication and squaring with MULX, ADCX and ADOX, unrolled for the widths of
// the primes and moduli of common RSA keys. Need cpu().adx; no branch or address depends on a
// value. The results are those of Montgomery<kAnyWidth>.
#pragma once

#include "cryptomodule/bigint/adx_montgomery.h"

namespace cryptomodule {

#if ZEVRA_BIGINT_ADX
using MontgomeryProduct = void (*)(Limb* out, const Limb* a, const Limb* b,
                                   const MontgomeryModulus& modulus);
using MontgomerySquare = void (*)(Limb* out, const Limb* a, const MontgomeryModulus& modulus);

// The routine for this width, or null where there is none.
MontgomeryProduct adxUnrolledMultiply(size_t width);
MontgomerySquare adxUnrolledSquare(size_t width);
#endif

}  // namespace cryptomodule
