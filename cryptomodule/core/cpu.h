// The instruction-set extensions that the module may use. With ZEVRA_CRYPT_PORTABLE=1 in the
// environment it uses none, which is how the tests reach the portable code. ZEVRA_CRYPT_PATH
// names the most that the arithmetic of public keys may use, so that tests and benchmarks reach
// each of its paths: `ifma`, `adx`, `avx2` or `portable`.
#pragma once

namespace cryptomodule {

struct CpuFeatures {
    bool aes = false;     // AES-NI with SSSE3.
    bool sha = false;     // SHA-NI with SSE4.1.
    bool pclmul = false;  // PCLMULQDQ.
    bool avx2 = false;
    bool adx = false;   // MULX, ADCX and ADOX (BMI2 with ADX).
    bool ifma = false;  // AVX-512 with its 52-bit multiplication.
};

const CpuFeatures& cpu();

// What the processor itself has, whatever the environment lets the module use.
const CpuFeatures& processorFeatures();

// The path that the arithmetic of RSA and the prime curves takes, by the extension that it needs
// most: "IFMA", "ADX", "AVX2" (the table look-ups) or "portable".
const char* publicKeyPath(const CpuFeatures& features = cpu());

}  // namespace cryptomodule
