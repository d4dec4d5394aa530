// Montgomery multiplication with MULX, ADCX and ADOX, for the moduli of RSA. Row by row: each
// limb of b adds its multiple of a, and a multiple of the modulus then clears the lowest limb.
// The two carry chains that the instructions keep apart let each row's additions run without
// waiting on each other. No branch or address depends on a value.
#pragma once

#include "cryptomodule/bigint/montgomery.h"

// The assembly needs up to twelve free registers, which an unoptimised build cannot give it, nor
// Clang's with AddressSanitizer, which keeps registers of its own.
#if defined(__clang__)
#if __has_feature(address_sanitizer)
#define ZEVRA_BIGINT_ADX_CROWDED 1
#endif
#endif
#if defined(__x86_64__) && defined(__OPTIMIZE__) && !defined(ZEVRA_BIGINT_ADX_CROWDED)
#define ZEVRA_BIGINT_ADX 1
#else
#define ZEVRA_BIGINT_ADX 0
#endif

namespace cryptomodule {

// The narrowest modulus that the loops take; narrower ones gain nothing from them.
inline constexpr size_t kAdxMinimumWidth = 8;

#if ZEVRA_BIGINT_ADX
// As Montgomery<kAnyWidth>, for a width of at least kAdxMinimumWidth. Need cpu().adx.
void adxMontgomeryMultiply(Limb* out, const Limb* a, const Limb* b,
                           const MontgomeryModulus& modulus);
void adxMontgomerySquare(Limb* out, const Limb* a, const MontgomeryModulus& modulus);
#endif

}  // namespace cryptomodule
