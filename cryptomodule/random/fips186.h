// The general-purpose generator of FIPS 186-2, appendix 3.1, with b = 160 and G from SHA-1.
// All numbers are big-endian. Failures throw Error(CRYPT_ERR_INVALID_PARAMETER).
#pragma once

#include "cryptomodule/bigint/natural.h"
#include "cryptomodule/core/bytes.h"

namespace cryptomodule {

class Fips186Generator {
public:
    static constexpr size_t kOutputSize = 20;

    // The change notice of 2001 reduces two values of G modulo q, where the original reduces one.
    enum class Edition { Of2000, Of2001 };

    // Uses the q of the standard's example.
    Fips186Generator(Edition edition, ByteView xkey);
    Fips186Generator(Edition edition, ByteView xkey, ByteView q);

    // The next value without its leading zero 32-bit words. An XSEED equal to XKEY is refused.
    SecretBytes next(ByteView xseed);

private:
    Natural applyG(const Natural& xseed) const;
    void advance(const Natural& by);

    Edition edition_;
    Natural xkey_;
    size_t xkeyBits_;  // In whole 32-bit words; XSEED is compared over as many.
    Natural q_;
};

// One output of the 2001 generator with XKEY = key and XSEED = data.
SecretBytes pseudoRandomFunction(ByteView key, ByteView data);

// Block `index` (20 bytes) of the module's password-based derivation: the iteration of PKCS #5 over
// pseudoRandomFunction, with the index counted from 0 and written little-endian.
SecretBytes derivedBlock(ByteView passPhrase, ByteView salt, uint32_t iterations, uint32_t index);

}  // namespace cryptomodule
